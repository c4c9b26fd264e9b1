/*
 * Turns a suggested download name into one safe file-name component, then claims a free path for
 * it by creating the file exclusively. A collision adds a counter before the extension. The
 * sanitised name is what reserve_download_path expects as its input.
 */
#include "host/desktop/download_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::host::desktop {

std::string safe_download_name(std::string_view suggested)
{
    // Slash and backslash both count as separators, so "a\b/c.txt" leaves "c.txt". A trailing
    // separator leaves nothing, which ends as "download".
    auto const last_separator = suggested.find_last_of("/\\");
    if (last_separator != std::string_view::npos)
        suggested.remove_prefix(last_separator + 1);

    std::string name;
    for (char c : suggested) {
        auto const byte = static_cast<unsigned char>(c);
        name += (byte < 0x20 || byte == 0x7f) ? '_' : c;
    }
    // Trailing spaces and dots go, so "report. ." becomes "report". Leading dots stay, so
    // ".profile" survives.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    if (name.empty() || name == "." || name == "..")
        return "download";
    // Keep well below NAME_MAX so the " (n)" suffix still fits.
    if (name.size() > 200)
        name.resize(200);
    return name;
}

Result<std::filesystem::path> reserve_download_path(std::filesystem::path const& folder, std::string_view name)
{
    std::string const file_name(name);
    auto const dot = file_name.rfind('.');
    // A dot at position 0 marks a hidden file, not an extension: ".profile" becomes ".profile
    // (1)". "a.tar.gz" splits at its last dot into "a.tar (1).gz".
    bool const has_extension = dot != std::string::npos && dot != 0;
    auto const stem = has_extension ? file_name.substr(0, dot) : file_name;
    auto const extension = has_extension ? file_name.substr(dot) : std::string();

    for (int attempt = 0; attempt < 10000; ++attempt) {
        auto const candidate = folder / (attempt == 0 ? file_name : stem + " (" + std::to_string(attempt) + ")" + extension);
        int const fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only EEXIST moves on to the next number; any other failure, such as a missing folder,
        // stops at once.
        if (errno != EEXIST)
            return Err { "cannot create " + candidate.string() + ": " + std::strerror(errno) };
    }
    return Err { "no free file name for " + file_name + " in " + folder.string() };
}

}
