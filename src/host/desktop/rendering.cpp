#include "host/desktop/rendering.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace korvane::host::desktop {

namespace {

std::string_view environment(char const* name)
{
    auto const* value = std::getenv(name);
    return value ? value : "";
}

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

void choose_gtk_renderer()
{
    if (!prefers_software_rendering())
        return;
    setenv("GSK_RENDERER", "cairo", 0);
    // The web views draw without GL here, so WebKit's DMA-BUF renderer (and
    // the EGL buffers it sets up in every process) is unused weight.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

std::string rendering_summary()
{
    auto gsk = environment("GSK_RENDERER");
    std::string summary = "gsk=" + std::string(gsk.empty() ? "default" : gsk);
    // The web views' hardware-acceleration policy, as apply_page_settings sets it.
    summary += prefers_software_rendering() ? " webkit=acceleration-never" : " webkit=acceleration-default";
    summary += environment("WEBKIT_DISABLE_DMABUF_RENDERER") == "1" ? " dmabuf=off" : " dmabuf=on";
    summary += prefers_software_rendering() ? " gpu=none" : " gpu=yes";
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
    // No memory-pressure limit of our own: the page at rest already sits above
    // the strict threshold of any limit that would save memory, and the
    // pressure handler then keeps purging while the user types.
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, nullptr));
    // Our assets come from memory through our own scheme: no browser-sized
    // memory cache of decoded resources in front of them.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

}
