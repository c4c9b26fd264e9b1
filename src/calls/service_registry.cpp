/*
 * Maps command keys to service commands in one process-wide table guarded by a mutex. Registering
 * a key twice replaces the earlier command, and a lookup returns a pointer into the map instead of
 * a copy.
 */
#include "calls/service_registry.h"

#include <map>
#include <mutex>

namespace korvane::services {

namespace {

struct Registry {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, ServiceCommand, std::less<>> commands;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}

void register_command(std::string key, ServiceCommand command)
{
    std::lock_guard lock(registry().mutex);
    registry().commands[std::move(key)] = std::move(command);
}

ServiceCommand const* find_command(std::string_view key)
{
    std::lock_guard lock(registry().mutex);
    auto found = registry().commands.find(key);
    // Commands are registered once at start-up and never removed, so the pointer stays valid.
    return found == registry().commands.end() ? nullptr : &found->second;
}

}
