#pragma once

#include "support/result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace korvane::services::fs {

// An open file (open/create) or a line-by-line reader (read_text_file_lines),
// owned by the window that opened it.
struct Handle {
    enum class Kind {
        File,
        Lines,
    };

    Handle(Kind kind, int fd, std::string window_label);
    ~Handle();
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;

    Kind const kind;
    int const fd;
    std::string const window_label;
    // Calls on one handle run one at a time, in the order they arrive.
    std::mutex mutex;
    // Line readers: bytes read past the last line given out.
    std::string buffer;
    bool at_end = false;
};

// Watches and handles share one sequence, so an id names one resource only.
std::int64_t next_resource_id();

std::int64_t add_handle(std::shared_ptr<Handle> handle);
// Fails unless the window holds a handle of that kind under the id.
Result<std::shared_ptr<Handle>> find_handle(std::string const& window_label, std::int64_t id, Handle::Kind kind);
bool release_handle(std::string const& window_label, std::int64_t id);
void release_handles_of(std::string const& window_label);

}
