#pragma once

#include "services/fs/options.h"
#include "support/files/checked_open.h"
#include "support/result.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::services::fs {

// Registers every "plugin:fs|…" command with the service registry, after
// removing the temporary files that writers killed in an earlier run left.
void register_fs_service(FsServiceOptions options = {});

// Opens a file for reading under the same check as read_file: an absolute
// path inside the scope or admitted by a dialog, opened as it was checked.
// For other parts of the host that read files the page names (file parts of
// a request).
Result<int, OpenRefusal> open_file_in_scope(std::string const& path);

// Widens the scope for the rest of the run with a path the user picked in a
// dialog: a file admits itself; a folder admits itself and its direct entries
// (Recursion::No) or everything below it (Recursion::Yes). Callable from any
// thread.
void admit_path(std::filesystem::path const& path, Recursion recursion);

// The page of a window went away (closed or reloaded): its watches stop and
// its open files are closed.
void fs_page_gone(std::string const& window_label);

// Releases one open file or line reader of a window (the host's resource
// close). False when the window holds no such resource.
bool close_fs_resource(std::string const& window_label, std::int64_t resource_id);

// Stops every watch and joins the watch thread; for shutdown and tests.
void stop_all_watches();

}
