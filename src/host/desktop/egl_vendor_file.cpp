/*
 * Finds the bundled EGL vendor library beside the running program and writes the GLVND JSON that
 * names it. The folder name hashes the library path, so one library always maps to one folder. The
 * JSON goes to a per-process temporary that is then renamed over vendor.json.
 */
#include "host/desktop/egl_vendor_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unistd.h>

namespace korvane::host::desktop {

namespace {

std::string hex_digest(std::string_view text)
{
    // FNV-1a: a stable name for one library path.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3ULL;
    char digits[17];
    // Sixteen zero-padded hex digits plus the terminator fill the 17-byte buffer exactly.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}

std::optional<std::filesystem::path> egl_vendor_without_gl_beside_program()
{
    std::error_code error;
    // Any failure to resolve the program's own path, such as /proc being absent, answers nothing
    // instead of an error.
    auto const program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    auto library = program.parent_path() / "egl-without-gl" / "libkorvane-egl-without-gl.so";
    if (!std::filesystem::is_regular_file(library, error))
        return std::nullopt;
    return library;
}

std::optional<std::filesystem::path> write_egl_vendor_file(std::filesystem::path const& runtime_folder, std::filesystem::path const& library)
{
    auto const folder = runtime_folder / ("korvane-egl-" + hex_digest(library.string()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::nullopt;
    // create_directories does not fail when the folder already exists, so the mode is reset each
    // time. Any other permission bits are replaced by owner-only access.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    if (error)
        return std::nullopt;
    auto const file = folder / "vendor.json";
    // The pid suffix keeps concurrent instances from writing the same temporary. The rename within
    // one folder then swaps the file whole.
    auto const partial = folder / ("vendor.json." + std::to_string(getpid()));
    {
        std::ofstream out(partial, std::ios::trunc);
        out << nlohmann::json { { "file_format_version", "1.0.0" }, { "ICD", { { "library_path", library.string() } } } }.dump();
        if (!out.flush()) {
            std::filesystem::remove(partial, error);
            return std::nullopt;
        }
    }
    std::filesystem::rename(partial, file, error);
    if (error) {
        // The removal reuses error, so its own failure is ignored; the answer is nothing either
        // way.
        std::filesystem::remove(partial, error);
        return std::nullopt;
    }
    return file;
}

}
