// The EGL vendor the web processes load without a GPU, loaded the way they
// load it: by GLVND's libEGL, through a vendor file naming the library.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// GLVND reads its vendor files once, on the first EGL call of the process,
// and each test runs in a process of its own.
class EglWithoutGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto const file = std::filesystem::path(std::getenv("TMPDIR")) / "vendor.json";
        std::ofstream(file) << R"({"file_format_version":"1.0.0","ICD":{"library_path":")" << KORVANE_EGL_WITHOUT_GL << R"("}})";
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", file.c_str(), 1);
    }

    static EGLDisplay surfaceless() { return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr); }
};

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
