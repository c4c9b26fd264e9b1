#include "host/desktop/rendering.h"

#include "host/desktop/egl_vendor_file.h"
#include "host/desktop/script_engine_limits.h"
#include "support/process/web_process_environment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace korvane::host::desktop {

namespace {

std::string_view environment(char const* name)
{
    auto const* value = std::getenv(name);
    return value ? value : "";
}

struct Setting {
    char const* name;
    char const* value;
};

}

bool prefers_software_rendering()
{
    static bool const software = [] {
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
            if (entry.path().filename().string().starts_with("renderD"))
                return false;
        }
        return true;
    }();
    return software;
}

namespace {

// What makes GTK's display set-up find no GL: GLVND with no EGL vendor, and
// Mesa's GLX with no driver to load (and quiet about it).
constexpr Setting gl_hidden[] = {
    { "__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null" },
    { "LIBGL_ALWAYS_INDIRECT", "1" },
};
bool hid_gl_from_gtk = false;
bool gtk_opened_display_without_gl = false;

}

static void choose_gtk_renderer()
{
    if (!prefers_software_rendering())
        return;
    bool const renderer_chosen_by_user = !environment("GSK_RENDERER").empty();
    setenv("GSK_RENDERER", "cairo", 0);
    // The web views draw without GL here, so WebKit's DMA-BUF renderer (and
    // the EGL buffers it sets up in every process) is unused weight.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    // GTK 4.8 sets up GL when it opens an X display, only to pick a visual;
    // with cairo that loads Mesa's software rasteriser and LLVM (about 20 MB
    // of relocated pages) for nothing. Finding no GL, GTK picks the visual
    // without it. Whoever set any of these variables keeps them.
    if (renderer_chosen_by_user)
        return;
    for (auto const& setting : gl_hidden) {
        if (!environment(setting.name).empty())
            return;
    }
    for (auto const& setting : gl_hidden)
        setenv(setting.name, setting.value, 1);
    hid_gl_from_gtk = true;
    gtk_opened_display_without_gl = true;
}

namespace {

// Set when WebKit's processes get our EGL vendor in place of Mesa's.
std::vector<std::string> web_process_sandbox_paths;

}

static void restore_gl_for_children()
{
    if (!hid_gl_from_gtk)
        return;
    hid_gl_from_gtk = false;
    // WebKit's web process cannot start without an EGL display, but draws
    // without GL here: it gets a display from our vendor, which has no GL
    // behind it, and Mesa's GLX stays as GTK saw it. So no process of ours
    // loads the software rasteriser and LLVM.
    if (auto library = egl_vendor_without_gl_beside_program()) {
        if (auto vendor_file = write_egl_vendor_file(g_get_user_runtime_dir(), *library)) {
            process::set_for_web_processes("__EGL_VENDOR_LIBRARY_FILENAMES", vendor_file->string());
            process::set_for_web_processes("LIBGL_ALWAYS_INDIRECT", "1");
            web_process_sandbox_paths = { vendor_file->parent_path().string(), library->parent_path().string() };
            return;
        }
    }
    // Without our vendor, Mesa's display it is.
    for (auto const& setting : gl_hidden)
        unsetenv(setting.name);
}

bool init_gtk_with_chosen_renderer()
{
    choose_gtk_renderer();
    bool const has_display = gtk_init_check();
    restore_gl_for_children();
    return has_display;
}

std::string rendering_summary()
{
    auto gsk = environment("GSK_RENDERER");
    std::string summary = "gsk=" + std::string(gsk.empty() ? "default" : gsk);
    // The web views' hardware-acceleration policy, as apply_page_settings sets it.
    summary += prefers_software_rendering() ? " webkit=acceleration-never" : " webkit=acceleration-default";
    summary += environment("WEBKIT_DISABLE_DMABUF_RENDERER") == "1" ? " dmabuf=off" : " dmabuf=on";
    summary += gtk_opened_display_without_gl ? " gtk-gl=off" : " gtk-gl=on";
    summary += !web_process_sandbox_paths.empty() ? " web-egl=without-gl" : " web-egl=system";
    summary += prefers_software_rendering() ? " gpu=none" : " gpu=yes";
    // JavaScriptCore's tiers keep their defaults: raising the optimiser's
    // thresholds only saved compiling on a window's first keys and slowed
    // every longer loop of the page. A run may still set them from outside.
    auto const optimise_after = environment("JSC_thresholdForOptimizeAfterWarmUp");
    summary += " js-optimise-after=" + std::string(optimise_after.empty() ? "default" : optimise_after);
    summary += " js-top-tier-max=" + top_tier_limit();
    return summary;
}

void apply_page_settings(WebKitSettings* settings)
{
    if (prefers_software_rendering()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
    }
    // The page plays no media, speaks nothing and draws no 3D.
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_media_capabilities(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    // One page that is never navigated away from and back.
    webkit_settings_set_enable_page_cache(settings, FALSE);
}

WebKitWebContext* new_app_web_context()
{
    // Before the context starts its first process, which inherits it.
    limit_top_tier_to_smaller_functions();
    // No memory-pressure limit of our own: the page at rest already sits above
    // the strict threshold of any limit that would save memory, and the
    // pressure handler then keeps purging while the user types.
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, nullptr));
    // Our assets come from memory through our own scheme: no browser-sized
    // memory cache of decoded resources in front of them.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The web processes run in a sandbox that must see our EGL vendor.
    for (auto const& path : web_process_sandbox_paths)
        webkit_web_context_add_path_to_sandbox(context, path.c_str(), TRUE);
    return context;
}

}
