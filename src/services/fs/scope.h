#pragma once

#include "services/fs/options.h"
#include "support/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::services::fs {

enum class FinalLink {
    // The command acts on what a final symbolic link points to (read, write, stat).
    Follow,
    // The command acts on the link itself (lstat, remove, rename).
    Keep,
};

// A path the caller named, and the path the command must act on: its
// components taken in order as the kernel takes them (a `..` after a link
// goes to the parent of the link's target), every symbolic link of the part
// that exists resolved, so the scope is checked against the place that is
// really touched. `resolved` holds no link, no `.` and no `..`; commands open
// it through no link at all (location.h), so a link swapped in after the
// check makes the open fail instead of leading elsewhere.
struct CheckedPath {
    std::string given;
    std::string resolved;
};

// Resolves an absolute path component by component; below a missing entry
// nothing exists to resolve, so the rest is appended as text. With
// `link_folders`, the resolved folder that held each link followed on the way.
Result<std::string> resolve_existing_part(std::string_view absolute_path, FinalLink final_link, std::vector<std::string>* link_folders = nullptr);

// Whether a resolved path lies in one of the scope's folders or was admitted
// by a dialog.
bool is_in_scope(std::string const& resolved);

// Refuses NUL bytes and relative paths, resolves the path and checks it
// against the scope ("forbidden path: " + path).
Result<CheckedPath> check_path(std::string const& given, FinalLink final_link);

// What a command that changes the file system may act on: the path checked
// as check_path does with its last link kept, and refused when it reaches
// its place through a link below the scope folder that admits it, as a link
// in a folder from someone else (a cloned repository) could lead the change
// anywhere. Links on the way to the scope's folders themselves (a home or
// documents folder that is a link, a picked folder reached through one) are
// the user's own and are followed.
Result<CheckedPath> check_path_for_change(std::string const& given);

// "ELOOP: refused to write through a symbolic link: " + path.
std::string link_refusal(std::string const& given);

void set_scope_options(FsServiceOptions options);
void admit_resolved_path(std::string const& path, Recursion recursion);

}
