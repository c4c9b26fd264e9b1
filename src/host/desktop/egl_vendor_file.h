#pragma once

#include <filesystem>
#include <optional>

namespace korvane::host::desktop {

// Our EGL vendor without GL (egl_without_gl/), where the build puts it beside
// the program; nothing when it is not there.
std::optional<std::filesystem::path> egl_vendor_without_gl_beside_program();

// Writes the file through which GLVND loads the vendor `library`, in a folder
// of `runtime_folder` that only this user may enter, one folder per library
// so instances of one build share it. The file is replaced whole, as another
// instance may be reading it. Its path, or nothing when it cannot be written.
std::optional<std::filesystem::path> write_egl_vendor_file(std::filesystem::path const& runtime_folder, std::filesystem::path const& library);

}
