#pragma once

namespace korvane::host::desktop {

// True when the machine has no GPU render node. GL would then run on a
// software rasteriser, which costs more memory and start-up time than it
// gives back, so both GTK and the web views draw without it.
bool prefers_software_rendering();

// Applies that choice to GTK; call before GTK is initialised. A renderer the
// user chose through GSK_RENDERER is left alone.
void choose_gtk_renderer();

}
