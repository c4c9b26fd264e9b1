#pragma once

#include "support/json/json.h"
#include "support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// File operations on already checked, resolved paths. Failures read
// "<errno name>: <description>" ("ENOENT: No such file or directory"), so
// callers can tell a missing file from other failures.
namespace korvane::services::fs {

std::string errno_text(int error);

// A failure that callers tell apart by its errno value, never by its text;
// `text` is what the page is shown.
struct Error {
    int code = 0;
    std::string text;

    static Error from_errno(int code) { return { code, errno_text(code) }; }
};

struct WriteOptions {
    // Adds to the end in place instead of replacing the file.
    bool append = false;
    // False: the file must exist already.
    bool create = true;
    // True: the file must not exist yet.
    bool create_new = false;
    // Permission bits of a new file; 0666 less the umask when absent. A
    // replaced file keeps its own.
    std::optional<std::uint32_t> mode;
};

// Replaces the file so that a crash at any moment leaves either the old or the
// new content: a temporary file in the same folder, written and synced, then
// renamed over the target, then the folder synced.
Status<> write_file_atomically(std::string const& path, std::string_view bytes, WriteOptions const& options = {});

// The same replacement with the content (and permission bits) of another file.
Status<> copy_file_atomically(std::string const& from, std::string const& to);

// Opens for reading a regular file only: pipes, sockets and devices are
// refused ("EINVAL: Not a regular file"), folders with EISDIR.
Result<int> open_regular_file_for_reading(std::string const& path);
Result<std::string> read_regular_file(std::string const& path);

// Checks that bytes are UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); the error names the offset of the first bad byte.
Status<> check_utf8(std::string_view bytes);

// "[1,2,255]": bytes as the page's JSON bridge carries them.
std::string to_json_byte_array(std::string_view bytes);

enum class StatTarget {
    FollowLink,
    Link,
};
Result<json::OrderedJson> file_info(std::string const& path, StatTarget target);
Result<json::OrderedJson> file_info_of_descriptor(int descriptor);

// Entries of a folder ({name, isDirectory, isFile, isSymlink}, by name),
// the flags of the entry itself (a link to a folder is a symlink).
Result<json::OrderedJson> list_directory(std::string const& path);

Status<> make_directory(std::string const& path, bool recursive, std::uint32_t mode);
Status<> remove_entry(std::string const& path, bool recursive);
Status<> rename_entry(std::string const& from, std::string const& to);
Status<> truncate_file(std::string const& path, std::uint64_t length);
Result<bool> entry_exists(std::string const& path);
// A file's size, or the sum of the sizes of everything below a folder.
Result<std::uint64_t> total_size(std::string const& path);

}
