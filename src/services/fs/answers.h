#pragma once

#include "services/fs/file_io.h"
#include "support/json/json.h"

#include <string>
#include <string_view>
#include <vector>

// The JSON the page is answered with, shaped from what the file operations
// found.
namespace korvane::services::fs {

// "[1,2,255]": bytes as the page's JSON bridge carries them.
std::string to_json_byte_array(std::string_view bytes);

// {isFile, isDirectory, isSymlink, size, mtime, …}: times in milliseconds,
// null where the file system does not keep them.
json::OrderedJson file_info_answer(FileStatus const& info);

// [{name, isDirectory, isFile, isSymlink}, …]
json::OrderedJson directory_answer(std::vector<DirectoryEntry> const& entries);

}
