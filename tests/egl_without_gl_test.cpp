// The EGL vendor the web processes load without a GPU, loaded the way they
// load it: by GLVND's libEGL, through the vendor file the host writes.

#include "host/desktop/egl_vendor_file.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

// GLVND reads its vendor files once, on the first EGL call of the process,
// and each test runs in a process of its own.
class EglWithoutGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto const file = korvane::host::desktop::write_egl_vendor_file(std::getenv("XDG_RUNTIME_DIR"), KORVANE_EGL_WITHOUT_GL);
        ASSERT_TRUE(file);
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", file->c_str(), 1);
    }

    static EGLDisplay surfaceless() { return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr); }
};

TEST(EglVendorFile, names_the_library_in_a_private_folder_and_is_replaced_whole)
{
    namespace fs = std::filesystem;
    using korvane::host::desktop::write_egl_vendor_file;
    fs::path const runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path const library = "/opt/with \"quotes\" and spaces/libvendor.so";

    auto const first = write_egl_vendor_file(runtime, library);
    ASSERT_TRUE(first);
    std::ifstream in(*first);
    auto const text = nlohmann::json::parse(in);
    EXPECT_EQ(text, (nlohmann::json { { "file_format_version", "1.0.0" }, { "ICD", { { "library_path", library.string() } } } }));
    EXPECT_EQ(fs::status(first->parent_path()).permissions(), fs::perms::owner_all);

    // Written again, the same file and nothing beside it; another library gets a folder of its own.
    EXPECT_EQ(write_egl_vendor_file(runtime, library), first);
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(first->parent_path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string> { "vendor.json" });
    auto const other = write_egl_vendor_file(runtime, "/opt/other/libvendor.so");
    ASSERT_TRUE(other);
    EXPECT_NE(other->parent_path(), first->parent_path());

    // A runtime folder that cannot hold it: no file, and no vendor named.
    EXPECT_FALSE(write_egl_vendor_file(*first / "not-a-folder", library));
}

TEST_F(EglWithoutGl, offers_the_surfaceless_platform_and_no_other)
{
    std::string const extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EXPECT_NE(extensions.find("EGL_EXT_platform_base"), std::string::npos) << extensions;
    EXPECT_NE(extensions.find("EGL_MESA_platform_surfaceless"), std::string::npos) << extensions;

    EXPECT_NE(surfaceless(), EGL_NO_DISPLAY);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
    EXPECT_EQ(surfaceless(), surfaceless()) << "one display, however often it is asked for";

    struct Case {
        char const* name;
        EGLenum platform;
    };
    for (auto const& c : { Case { "X11", EGL_PLATFORM_X11_KHR }, Case { "GBM", EGL_PLATFORM_GBM_KHR }, Case { "Wayland", EGL_PLATFORM_WAYLAND_KHR } })
        EXPECT_EQ(eglGetPlatformDisplay(c.platform, EGL_DEFAULT_DISPLAY, nullptr), EGL_NO_DISPLAY) << c.name;
    EXPECT_EQ(eglGetDisplay(EGL_DEFAULT_DISPLAY), EGL_NO_DISPLAY);
}

TEST_F(EglWithoutGl, initialises_as_egl_1_5_and_has_no_config_to_draw_with)
{
    auto const display = surfaceless();
    EGLint major = 0, minor = 0;
    ASSERT_TRUE(eglInitialize(display, &major, &minor));
    EXPECT_EQ(major * 10 + minor, 15);
    EXPECT_STREQ(eglQueryString(display, EGL_VERSION), "1.5");
    EXPECT_STREQ(eglQueryString(display, EGL_EXTENSIONS), "");

    EGLint count = -1;
    EXPECT_TRUE(eglGetConfigs(display, nullptr, 0, &count));
    EXPECT_EQ(count, 0);
    EGLint const wanted[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    count = -1;
    EXPECT_TRUE(eglChooseConfig(display, wanted, &config, 1, &count));
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
    EGLint const version[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    EXPECT_EQ(eglCreateContext(display, config, EGL_NO_CONTEXT, version), EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
    EXPECT_EQ(eglCreatePbufferSurface(display, config, nullptr), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);

    // Releasing the current context works, since nothing is current.
    EXPECT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_TRUE(eglTerminate(display));
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
}

}
