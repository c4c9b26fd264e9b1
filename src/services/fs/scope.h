#pragma once

#include "services/fs/fs_service.h"
#include "support/result.h"

#include <string>
#include <string_view>

namespace korvane::services::fs {

enum class FinalLink {
    // The command acts on what a final symbolic link points to (read, write, stat).
    Follow,
    // The command acts on the link itself (lstat, remove, rename).
    Keep,
};

// A path the caller named, and the path the command must act on: `.` and
// `..` folded away lexically, then every symbolic link of the part that
// exists resolved, so the scope is checked against the place that is really
// touched.
struct CheckedPath {
    std::string given;
    std::string resolved;
};

// Lexical folding of an absolute path: no ".", "..", empty segments or
// trailing slash ("/a/./b/../c/" -> "/a/c"; ".." at the root stays at the root).
std::string normalize_lexically(std::string_view absolute_path);

// Resolves the symbolic links of the existing part of a normalised absolute
// path; the missing rest is appended as it is.
Result<std::string> resolve_existing_part(std::string const& normalized, FinalLink final_link);

// Refuses NUL bytes and relative paths, resolves the path and checks it
// against the scope ("forbidden path: " + path).
Result<CheckedPath> check_path(std::string const& given, FinalLink final_link);

void set_scope_options(FsServiceOptions options);
void admit_resolved_path(std::string const& path, Recursion recursion);

}
