#pragma once

#include "services/fs/errors.h"
#include "services/fs/location.h"
#include "services/fs/options.h"
#include "support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// File operations on checked entries, each an *at call on the folder the
// check held open (location.h). Failures read "<errno name>: <description>".
namespace korvane::services::fs {

// Replaces the file so that a crash at any moment leaves either the old or the
// new content: a temporary file in the same folder, written and synced, then
// renamed over the target, then the folder synced. A target that is a
// symbolic link is replaced itself; what it points to is left as it is.
Status<> write_file_atomically(Location const& target, std::string_view bytes, WriteOptions const& options = {});

// One file of a batch: a checked, resolved path and what it is to hold.
struct BatchedWrite {
    std::string resolved_path;
    std::string_view bytes;
};

// Replaces each file as write_file_atomically does with default options,
// the files side by side; each folder is synced once, after every file of
// the batch in it has been renamed into place, before this returns. One
// result per file, in order.
std::vector<Status<>> write_files_atomically(std::vector<BatchedWrite> const& files);

// The same replacement with the content (and permission bits) of another file.
Status<> copy_file_atomically(Location const& from, Location const& to);

// Opens for reading a regular file only: pipes, sockets and devices are
// refused ("EINVAL: Not a regular file"), folders with EISDIR.
Result<int, Error> open_regular_file_for_reading(Location const& at);
// With `largest`, a file of more bytes is refused ("EFBIG: File too large")
// before any of it is read, and so is one that grows past it meanwhile.
Result<std::string> read_regular_file(Location const& at, std::optional<std::uint64_t> largest = {});
// read_regular_file of each checked, resolved path; one result per path, in order.
std::vector<Result<std::string>> read_regular_files(std::vector<std::string> const& resolved_paths, std::optional<std::uint64_t> largest = {});

// Opens a file for a handle; reading alone refuses what is not a regular
// file, and writing never opens a pipe or device either.
Result<int> open_file(Location const& at, OpenOptions const& options);

// Checks that bytes are UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); the error names the offset of the first bad byte.
Status<> check_utf8(std::string_view bytes);

// What statx tells of an entry; the fields it could not learn are left out
// of `stx_mask`.
using FileStatus = struct ::statx;

// The entry itself: a checked path whose links were followed names no link,
// and one that kept its last link names the link.
Result<FileStatus> file_status(Location const& at);
Result<FileStatus> file_status_of_descriptor(int descriptor);

// The text a symbolic link holds, as it is: nothing it names is opened or
// checked. EINVAL when the entry is not a link.
Result<std::string> read_link(Location const& at);

// One entry of a folder, with the kind of the entry itself (a link to a
// folder is a symlink); an entry gone before it was looked at is none.
struct DirectoryEntry {
    std::string name;
    bool is_directory = false;
    bool is_file = false;
    bool is_symlink = false;
};

// The entries of a folder, by name.
Result<std::vector<DirectoryEntry>> list_directory(Location const& at);

Status<> make_directory(Location const& at, std::uint32_t mode);
// Each missing folder of a resolved path in turn; an existing one is fine.
Status<> make_directories(std::string const& resolved_path, std::uint32_t mode);
Status<> remove_entry(Location const& at, bool recursive);
Status<> rename_entry(Location const& from, Location const& to);
Status<> truncate_file(Location const& at, std::uint64_t length);
Result<bool> entry_exists(std::string const& resolved_path);
// A file's size, or the sum of the sizes of everything below a folder.
Result<std::uint64_t> total_size(Location const& at);

}
