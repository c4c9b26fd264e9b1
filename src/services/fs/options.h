#pragma once

#include <cstdint>
#include <optional>

// What callers of the file-system service choose: the service's own
// settings, how far a picked folder widens the scope, and the options of a
// write or an open.
namespace korvane::services::fs {

struct FsServiceOptions {
    // When true, `*` and `**` of the scope patterns skip names that begin
    // with a dot; the shipped configuration sets it false.
    bool require_literal_leading_dot = false;
};

enum class Recursion {
    No,
    Yes,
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

// The page's open options, as open(2) reads them.
struct OpenOptions {
    bool read = false;
    bool write = false;
    bool append = false;
    bool truncate = false;
    bool create = false;
    bool create_new = false;
    std::uint32_t mode = 0666;
};

}
