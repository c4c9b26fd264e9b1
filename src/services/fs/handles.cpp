/*
 * Keeps one process-wide table of open descriptors, each wrapped in a Handle and keyed by a
 * resource id. add_handle stores a handle and returns its id; find_handle and release_handle only
 * match handles of the asking window, and release_handles_of drops all handles of a window. A
 * Handle closes its descriptor when destroyed.
 */
#include "services/fs/handles.h"

#include <atomic>
#include <map>
#include <unistd.h>

namespace korvane::services::fs {

namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<std::int64_t, std::shared_ptr<Handle>> handles;
};

HandleTable& table()
{
    static HandleTable instance;
    return instance;
}

}

Handle::Handle(Kind kind, int fd, std::string window_label)
    : kind(kind)
    , fd(fd)
    , window_label(std::move(window_label))
{
}

// This runs when the last shared_ptr goes, which can be after release if a caller still holds one
// from find_handle.
Handle::~Handle()
{
    ::close(fd);
}

std::int64_t next_resource_id()
{
    // Ids start at 1 and are not reused within a run.
    static std::atomic<std::int64_t> next { 1 };
    return next++;
}

std::int64_t add_handle(std::shared_ptr<Handle> handle)
{
    auto id = next_resource_id();
    std::lock_guard lock(table().mutex);
    table().handles[id] = std::move(handle);
    return id;
}

Result<std::shared_ptr<Handle>> find_handle(std::string const& window_label, std::int64_t id, Handle::Kind kind)
{
    std::lock_guard lock(table().mutex);
    auto found = table().handles.find(id);
    // Another window's handle is treated as unknown, not as someone else's.
    if (found == table().handles.end() || found->second->window_label != window_label || found->second->kind != kind)
        return Err { "unknown resource id " + std::to_string(id) };
    return found->second;
}

bool release_handle(std::string const& window_label, std::int64_t id)
{
    std::lock_guard lock(table().mutex);
    auto found = table().handles.find(id);
    // Unlike find_handle, the kind is not checked, so either kind of resource is released.
    if (found == table().handles.end() || found->second->window_label != window_label)
        return false;
    table().handles.erase(found);
    return true;
}

void release_handles_of(std::string const& window_label)
{
    std::lock_guard lock(table().mutex);
    std::erase_if(table().handles, [&](auto const& entry) { return entry.second->window_label == window_label; });
}

}
