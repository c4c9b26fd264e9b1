#pragma once

#include "host/desktop/webkit.h"

namespace korvane::host::desktop {

// True when the machine has no GPU render node. GL would then run on a
// software rasteriser, which costs more memory and start-up time than it
// gives back, so both GTK and the web views draw without it.
bool prefers_software_rendering();

// Initialises GTK with that choice applied to GTK and WebKit; false when no
// display opens. A choice the user made through the environment
// (GSK_RENDERER, WEBKIT_DISABLE_DMABUF_RENDERER, GL loader variables) is left
// alone. GL is hidden from GTK's display set-up; the processes WebKit starts,
// which cannot run without an EGL display, get one with no GL behind it from
// our own vendor beside the program (Mesa's when that is missing).
bool init_gtk_with_chosen_renderer();

// How the host draws, for the start-up trace: GTK's renderer, WebKit's
// hardware-acceleration policy and when JavaScriptCore optimises, e.g.
// "gsk=cairo webkit=acceleration-never dmabuf=off gtk-gl=off web-egl=without-gl gpu=none js-optimise-after=default js-top-tier-max=4000".
std::string rendering_summary();

// What every web view of ours is set to: one app page drawn without GL when
// there is no GPU, and none of the browser's media, speech or 3D machinery.
void apply_page_settings(WebKitSettings* settings);

// The shared web context, with caches sized for one app page rather than a
// browser's many tabs.
WebKitWebContext* new_app_web_context();

}
