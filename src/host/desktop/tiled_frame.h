#pragma once

#include "host/desktop/webkit.h"

namespace korvane::host::desktop {

// A frame around one child (the web view) that hands GTK the child's drawing
// as a grid of tiles, each tile kept as the same render node for as long as its
// pixels stay the same. GTK 4.8 compares a frame's render nodes with the last
// frame's to find what to redraw, but cannot compare the web view's new
// picture with the old one, so without GL every frame (a caret blink, one
// typed key) repaints and uploads the whole window. With tiles, only the
// tiles that changed are redrawn. Under any renderer other than cairo, or in
// a scaled window, the child's drawing passes through untouched.
GtkWidget* tiled_frame_new(GtkWidget* child);

}
