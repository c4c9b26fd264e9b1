/*
 * Watches files and folders with Linux inotify for pages and turns kernel events into "create",
 * "modify", "remove", "rename" and "any" reports, which are sent as host events. start_watch gives
 * each Watch its own inotify descriptor, registers its root folders through add_folder and puts it
 * in a shared table guarded by one mutex. One background thread polls every watch's descriptor,
 * plus an eventfd that wakes it when the table changes. read_changes turns raw events into
 * changes: it pairs the two halves of a rename by cookie and keeps the folder map in step with
 * renamed, removed and new folders. collect then either emits each change at once or gathers paths
 * until a per-watch deadline, which flush_due reports as one "any" event.
 */
#include "services/fs/watcher.h"

#include "calls/host_events.h"
#include "services/fs/file_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::services::fs {

namespace {

using Clock = std::chrono::steady_clock;

// IN_DONT_FOLLOW keeps a linked path from being followed to its target, and IN_ONLYDIR makes
// adding a non-folder fail; the SELF events report the watched folder itself going away.
constexpr std::uint32_t watch_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;

// One per requested path; WatchedFolder::root is an index into Watch::roots.
struct Root {
    // The path as the page named it, so reported paths start with the text
    // the page compares them against.
    std::string given;
    // The on-disk path that event paths are compared against; map_to_given swaps this prefix for
    // `given`.
    std::string resolved;
    // False for a file root, which is watched through its parent folder and matched by name.
    bool is_folder;
};

// A folder with an inotify watch, kept under its current path and the root it serves.
struct WatchedFolder {
    // Rewritten by rename_folders_below when the folder or an ancestor moves within the watch.
    std::string path;
    size_t root;
};

// `type` points to a string literal. `paths` holds one path, two for a rename (old path, then new
// path), or every root after a queue overflow.
struct Change {
    char const* type;
    std::vector<std::string> paths;
};

// Owned by the table; after start_watch inserts it, it is touched only under the table mutex.
struct Watch {
    std::int64_t id = 0;
    std::string window_label;
    json::Json channel;
    std::uint64_t delay_ms = 0;
    bool recursive = false;
    // A separate inotify descriptor per watch, so a readable descriptor tells the thread which
    // watch has events.
    int fd = -1;
    std::vector<Root> roots;
    // By inotify watch descriptor; several entries when roots share a folder.
    std::map<int, std::vector<WatchedFolder>> folders;
    // Paths kept in first-seen order for a delayed report; pending_set keeps them unique.
    std::vector<std::string> pending;
    std::set<std::string> pending_set;
    // Set when the first path becomes pending, and cleared by flush_due.
    std::optional<Clock::time_point> deadline;
};

struct WatchTable {
    std::mutex mutex;
    std::map<std::int64_t, std::unique_ptr<Watch>> watches;
    // Closed by the watch thread, which may be polling them right now.
    std::vector<int> closing;
    // Created by the first start_watch. Writing to it ends the thread's poll so the thread
    // rebuilds its descriptor list.
    int wake_fd = -1;
    std::thread thread;
    // Set by stop_every_watch to make the thread return; reset after the join, so a later
    // start_watch can start a new thread.
    bool stopping = false;
};

WatchTable& table()
{
    // Never destroyed: the thread may still run while the process exits.
    static auto* instance = new WatchTable;
    return *instance;
}

void wake(WatchTable& watches)
{
    // Adds 1 to the eventfd counter; any nonzero count makes it readable, so the write result does
    // not matter.
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(watches.wake_fd, &one, sizeof one);
}

std::string trim_trailing_slashes(std::string path)
{
    // Keeps a lone "/" intact; "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string name_of(std::string const& path)
{
    // With no slash, rfind gives npos, and npos + 1 is 0, so the whole string is returned;
    // "/a/b.txt" gives "b.txt".
    return path.substr(path.rfind('/') + 1);
}

std::string join(std::string const& folder, std::string const& name)
{
    // Avoids a double slash under the root folder: join("/", "etc") is "/etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool is_at_or_below(std::string const& path, std::string const& folder)
{
    // The appended slash keeps "/ab" from counting as below "/a".
    return path == folder || path.starts_with(folder == "/" ? "/" : folder + "/");
}

// Adds a folder, and with Recursion::Yes everything below it; `found`
// collects the entries met on the way (for a folder that appeared with content).
Status<Error> add_folder(Watch& watch, std::string const& path, size_t root, Recursion recursion, std::vector<std::string>* found)
{
    // inotify gives the same descriptor when one folder is added twice on the same fd, so several
    // roots can share one map entry.
    int wd = ::inotify_add_watch(watch.fd, path.c_str(), watch_mask);
    if (wd < 0) {
        if (errno == ENOSPC)
            return Err { Error { ENOSPC, "ENOSPC: Too many folders to watch (the system's inotify watch limit was reached)" } };
        return Err { Error::from_errno(errno) };
    }
    auto& entries = watch.folders[wd];
    // At most one entry per root for a descriptor, so a folder reached twice does not produce
    // duplicate reports.
    if (std::none_of(entries.begin(), entries.end(), [&](auto const& entry) { return entry.root == root; }))
        entries.push_back({ path, root });
    if (recursion == Recursion::No)
        return Empty {};
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), &::closedir);
    // An unreadable folder keeps its own watch; only its children are skipped.
    if (!folder)
        return Empty {};
    while (auto* entry = ::readdir(folder.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto child = join(path, std::string(name));
        if (found)
            found->push_back(child);
        struct stat info {};
        // Links are not followed: what they point to may lie outside the scope.
        if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            // Only ENOSPC stops the walk, because every later add would fail the same way; any
            // other error just leaves that subfolder out.
            auto added = add_folder(watch, child, root, Recursion::Yes, found);
            // A subfolder that vanished or cannot be read is left out.
            if (added.is_error() && added.error().code == ENOSPC)
                return added;
        }
    }
    return Empty {};
}

// The page's form of a path at or below a root.
std::string map_to_given(Root const& root, std::string const& actual)
{
    // With resolved "/srv/data", given "/link/data" and actual "/srv/data/a.txt", the suffix is
    // "/a.txt" and the result is "/link/data/a.txt". With both "/" and actual "/", the result is
    // empty and becomes "/".
    std::string suffix = root.resolved == "/" ? (actual == "/" ? "" : actual) : actual.substr(root.resolved.size());
    auto reported = (root.given == "/" ? std::string() : root.given) + suffix;
    return reported.empty() ? "/" : reported;
}

// The path to report for an entry `name` of a watched folder (the folder
// itself for an empty name); nothing when a file root does not watch it.
std::optional<std::string> reported_path(Watch const& watch, WatchedFolder const& folder, std::string const& name)
{
    auto const& root = watch.roots[folder.root];
    // A file root's folder also holds other entries; only events named like the file count, and
    // they are reported under the path the page gave.
    if (!root.is_folder) {
        if (name != name_of(root.resolved))
            return {};
        return root.given;
    }
    auto actual = name.empty() ? folder.path : join(folder.path, name);
    // Drops paths that fall outside the root's folder, such as entries moved there by a rename.
    if (!is_at_or_below(actual, root.resolved))
        return {};
    return map_to_given(root, actual);
}

void forget_folders_below(Watch& watch, std::string const& path)
{
    for (auto it = watch.folders.begin(); it != watch.folders.end();) {
        auto& entries = it->second;
        // Only the entries at or below `path` go; the same descriptor may still serve other roots.
        std::erase_if(entries, [&](auto const& entry) { return is_at_or_below(entry.path, path); });
        if (entries.empty()) {
            ::inotify_rm_watch(watch.fd, it->first);
            it = watch.folders.erase(it);
        } else {
            ++it;
        }
    }
}

void rename_folders_below(Watch& watch, std::string const& from, std::string const& to)
{
    for (auto& [wd, entries] : watch.folders) {
        for (auto& entry : entries) {
            if (is_at_or_below(entry.path, from))
                entry.path = to + entry.path.substr(from.size());
        }
    }
}

struct RawEvent {
    int wd;
    std::uint32_t mask;
    std::uint32_t cookie;
    std::string name;
};

std::vector<RawEvent> read_raw_events(int fd)
{
    std::vector<RawEvent> events;
    // Aligned so each record can be read in place through the struct.
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (true) {
        auto count = ::read(fd, buffer, sizeof buffer);
        // The descriptor is nonblocking, so this loop drains the queue until read fails with
        // EAGAIN; EINTR is retried.
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            return events;
        }
        for (char* cursor = buffer; cursor < buffer + count;) {
            auto* event = reinterpret_cast<struct inotify_event*>(cursor);
            // The name field is padded with NULs up to `len`, so the string stops at the first
            // NUL.
            events.push_back({ event->wd, event->mask, event->cookie, event->len ? std::string(event->name) : std::string() });
            // Each record is the fixed header plus `len` name bytes.
            cursor += sizeof(struct inotify_event) + event->len;
        }
    }
}

void add_change(std::vector<Change>& changes, char const* type, std::vector<std::string> paths)
{
    // One write often comes as several identical modifications.
    if (!changes.empty() && std::strcmp(changes.back().type, type) == 0 && changes.back().paths == paths)
        return;
    changes.push_back({ type, std::move(paths) });
}

// A folder that appeared: watched from now on, and reported with what it
// already holds, since that was created before the watch could see it.
void adopt_new_folder(Watch& watch, WatchedFolder const& parent, std::string const& name, std::vector<Change>& changes)
{
    auto const& root = watch.roots[parent.root];
    // Non-recursive watches and file roots report only the new folder itself.
    if (!watch.recursive || !root.is_folder)
        return;
    auto path = join(parent.path, name);
    std::vector<std::string> found;
    (void)add_folder(watch, path, parent.root, Recursion::Yes, &found);
    for (auto const& entry : found)
        add_change(changes, "create", { map_to_given(root, entry) });
}

bool has_unpaired_move(std::vector<RawEvent> const& events)
{
    // Only a MOVED_FROM with no later MOVED_TO counts; a MOVED_TO with no earlier half does not.
    std::set<std::uint32_t> from;
    for (auto const& event : events) {
        if (event.mask & IN_MOVED_FROM)
            from.insert(event.cookie);
        else if (event.mask & IN_MOVED_TO)
            from.erase(event.cookie);
    }
    return !from.empty();
}

// The kernel queues a rename's two halves one after the other; a read can
// fall between them. An unpaired half waits briefly for its partner, so a
// rename is not reported as a removal and a creation.
constexpr int move_pair_wait_ms = 20;

std::vector<RawEvent> read_events_pairing_moves(int fd)
{
    auto events = read_raw_events(fd);
    if (has_unpaired_move(events)) {
        pollfd descriptor { fd, POLLIN, 0 };
        // Waits once, for at most 20 ms. A half still unpaired afterwards is reported by
        // read_changes as a removal.
        if (::poll(&descriptor, 1, move_pair_wait_ms) > 0) {
            auto more = read_raw_events(fd);
            events.insert(events.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    }
    return events;
}

std::vector<Change> read_changes(Watch& watch)
{
    auto events = read_events_pairing_moves(watch.fd);
    std::vector<Change> changes;
    // Marks MOVED_TO events already used by a rename, so they are not reported again as creations.
    std::vector<bool> consumed(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        if (consumed[i])
            continue;
        auto const& event = events[i];
        // The kernel dropped events, so every root is reported as changed in an unknown way.
        if (event.mask & IN_Q_OVERFLOW) {
            std::vector<std::string> roots;
            for (auto const& root : watch.roots)
                roots.push_back(root.given);
            add_change(changes, "any", std::move(roots));
            continue;
        }
        // The kernel ended this watch because the folder is gone or was removed, so its entries go
        // too.
        if (event.mask & IN_IGNORED) {
            watch.folders.erase(event.wd);
            continue;
        }
        auto found = watch.folders.find(event.wd);
        if (found == watch.folders.end())
            continue;
        // Copied: adopting a folder may add entries to the map.
        auto entries = found->second;
        bool is_folder_event = event.mask & IN_ISDIR;
        // One event produces a change for each root that shares the folder.
        for (auto const& folder : entries) {
            auto path = reported_path(watch, folder, event.name);
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                auto const& root = watch.roots[folder.root];
                // Only a folder root going away is reported. A subfolder's loss already arrives as
                // DELETE or MOVED_FROM on its parent.
                if (root.is_folder && folder.path == root.resolved && path)
                    add_change(changes, "remove", { *path });
                continue;
            }
            if (!path)
                continue;
            if (event.mask & IN_CREATE) {
                add_change(changes, "create", { *path });
                if (is_folder_event)
                    adopt_new_folder(watch, folder, event.name, changes);
            } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
                add_change(changes, "modify", { *path });
            } else if (event.mask & IN_DELETE) {
                add_change(changes, "remove", { *path });
            } else if (event.mask & IN_MOVED_FROM) {
                auto from_actual = join(folder.path, event.name);
                std::optional<std::string> to_reported;
                std::optional<std::string> to_actual;
                for (size_t j = i + 1; j < events.size(); ++j) {
                    // Finds the later MOVED_TO with the same cookie and uses only the first such
                    // event.
                    if (!(events[j].mask & IN_MOVED_TO) || events[j].cookie != event.cookie)
                        continue;
                    consumed[j] = true;
                    auto target = watch.folders.find(events[j].wd);
                    // The destination lies outside every watched folder, so to_reported stays
                    // empty and this is reported as a removal.
                    if (target == watch.folders.end())
                        break;
                    for (auto const& target_folder : target->second) {
                        if (auto reported = reported_path(watch, target_folder, events[j].name)) {
                            to_reported = reported;
                            to_actual = join(target_folder.path, events[j].name);
                            break;
                        }
                    }
                    break;
                }
                // A folder renamed within the watch keeps its subfolder watches under their new
                // paths. A folder moved out loses them.
                if (to_reported) {
                    add_change(changes, "rename", { *path, *to_reported });
                    if (is_folder_event)
                        rename_folders_below(watch, from_actual, *to_actual);
                } else {
                    add_change(changes, "remove", { *path });
                    if (is_folder_event)
                        forget_folders_below(watch, from_actual);
                }
            } else if (event.mask & IN_MOVED_TO) {
                // An unpaired MOVED_TO means the entry came in from outside, so it is reported as
                // a creation.
                add_change(changes, "create", { *path });
                if (is_folder_event)
                    adopt_new_folder(watch, folder, event.name, changes);
            }
        }
    }
    return changes;
}

HostEvent to_host_event(Watch const& watch, char const* type, std::vector<std::string> const& paths)
{
    json::Json payload = {
        { "id", watch.id },
        { "channel", watch.channel },
        { "type", type },
        { "paths", paths },
    };
    // Addressed to the window that started the watch.
    return HostEvent { watch.window_label, watch_event_name, std::move(payload) };
}

void collect(Watch& watch, std::vector<Change> changes, Clock::time_point now, std::vector<HostEvent>& out)
{
    // With no delay, each change becomes its own event and keeps its type.
    if (watch.delay_ms == 0) {
        for (auto const& change : changes)
            out.push_back(to_host_event(watch, change.type, change.paths));
        return;
    }
    for (auto const& change : changes) {
        for (auto const& path : change.paths) {
            // With a delay, types are dropped and only distinct paths are kept, in first-seen
            // order.
            if (watch.pending_set.insert(path).second)
                watch.pending.push_back(path);
        }
    }
    // The deadline is set only for the first pending path, so later changes do not push it back.
    // With a 100 ms delay, a change 50 ms after the first still joins the same report.
    if (!watch.pending.empty() && !watch.deadline)
        watch.deadline = now + std::chrono::milliseconds(watch.delay_ms);
}

void flush_due(Watch& watch, Clock::time_point now, std::vector<HostEvent>& out)
{
    // Only once the deadline has passed do all gathered paths go out as one "any" event.
    if (!watch.deadline || *watch.deadline > now)
        return;
    out.push_back(to_host_event(watch, "any", watch.pending));
    watch.pending.clear();
    watch.pending_set.clear();
    watch.deadline.reset();
}

void run_watch_thread()
{
    auto& watches = table();
    while (true) {
        std::vector<pollfd> descriptors;
        std::vector<std::int64_t> ids;
        int timeout = -1;
        {
            std::lock_guard lock(watches.mutex);
            // Descriptors are closed here, under the lock and before the next poll, so none is
            // closed while the thread polls it.
            for (int fd : watches.closing)
                ::close(fd);
            watches.closing.clear();
            // Checked after closing, so descriptors already queued for closing are closed before
            // the thread returns.
            if (watches.stopping)
                return;
            descriptors.push_back({ watches.wake_fd, POLLIN, 0 });
            auto now = Clock::now();
            for (auto const& [id, watch] : watches.watches) {
                descriptors.push_back({ watch->fd, POLLIN, 0 });
                ids.push_back(id);
                if (watch->deadline) {
                    // A deadline that has passed clamps to 0, so poll returns at once. Rounding up
                    // keeps poll from waking before the deadline.
                    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*watch->deadline - now).count();
                    int clamped = static_cast<int>(std::max<long long>(0, wait));
                    timeout = timeout < 0 ? clamped : std::min(timeout, clamped);
                }
            }
        }
        // With no deadline, timeout stays -1 and poll waits for input. An error other than EINTR
        // ends the thread.
        if (::poll(descriptors.data(), descriptors.size(), timeout) < 0 && errno != EINTR)
            return;
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count;
            // Reading resets the eventfd counter, so it stops being readable.
            [[maybe_unused]] auto ignored = ::read(watches.wake_fd, &count, sizeof count);
        }
        std::vector<HostEvent> out;
        {
            std::lock_guard lock(watches.mutex);
            auto now = Clock::now();
            for (size_t i = 1; i < descriptors.size(); ++i) {
                if (!(descriptors[i].revents & POLLIN))
                    continue;
                // ids[i - 1] because slot 0 is the eventfd. The watch may have been removed
                // between the two locked sections, but its descriptor stays open until the next
                // loop.
                auto found = watches.watches.find(ids[i - 1]);
                if (found == watches.watches.end())
                    continue;
                collect(*found->second, read_changes(*found->second), now, out);
            }
            for (auto& [id, watch] : watches.watches)
                flush_due(*watch, now, out);
        }
        // Events go out after the mutex is released.
        for (auto& event : out)
            emit_event(std::move(event));
    }
}

// The caller holds the mutex. The Watch is destroyed here, but its descriptor stays open until the
// thread closes it.
void remove_locked(WatchTable& watches, std::map<std::int64_t, std::unique_ptr<Watch>>::iterator it)
{
    watches.closing.push_back(it->second->fd);
    watches.watches.erase(it);
}

}

Result<std::int64_t> start_watch(WatchRequest request, std::int64_t id)
{
    auto watch = std::make_unique<Watch>();
    watch->id = id;
    watch->window_label = std::move(request.window_label);
    watch->channel = std::move(request.channel);
    watch->delay_ms = request.delay_ms;
    watch->recursive = request.recursion == Recursion::Yes;
    // Nonblocking, because read_raw_events reads until the queue is empty.
    watch->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd < 0)
        return Err { errno_text(errno) };
    // Closes the inotify descriptor; the unique_ptr frees the rest of the half-built watch.
    auto fail = [&](std::string error) -> Result<std::int64_t> {
        ::close(watch->fd);
        return Err { std::move(error) };
    };
    for (auto const& path : request.paths) {
        struct stat info {};
        // stat follows links, so a root that is a link is judged by what it points to.
        if (::stat(path.resolved.c_str(), &info) != 0)
            return fail(errno_text(errno));
        bool is_folder = S_ISDIR(info.st_mode);
        watch->roots.push_back({ trim_trailing_slashes(path.given), path.resolved, is_folder });
        auto root = watch->roots.size() - 1;
        // A file is watched through its folder, so that replacing it by a
        // rename (as every atomic save does) is still seen.
        auto folder = is_folder ? path.resolved : path.resolved.substr(0, std::max<size_t>(1, path.resolved.rfind('/')));
        auto added = add_folder(*watch, folder, root, is_folder && watch->recursive ? Recursion::Yes : Recursion::No, nullptr);
        if (added.is_error())
            return fail(added.release_error().text);
    }
    auto& watches = table();
    std::lock_guard lock(watches.mutex);
    if (watches.wake_fd < 0) {
        watches.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (watches.wake_fd < 0)
            return fail(errno_text(errno));
    }
    watches.watches[id] = std::move(watch);
    // Started for the first watch, or again after stop_every_watch has joined it.
    if (!watches.thread.joinable())
        watches.thread = std::thread(run_watch_thread);
    // The running thread learns of the new descriptor only after this wake.
    wake(watches);
    return id;
}

bool stop_watch(std::string const& window_label, std::int64_t id)
{
    auto& watches = table();
    std::lock_guard lock(watches.mutex);
    auto found = watches.watches.find(id);
    // Only the window that started a watch can stop it. An unknown id or another window's id gives
    // false.
    if (found == watches.watches.end() || found->second->window_label != window_label)
        return false;
    remove_locked(watches, found);
    wake(watches);
    return true;
}

void stop_watches_of(std::string const& window_label)
{
    auto& watches = table();
    std::lock_guard lock(watches.mutex);
    for (auto it = watches.watches.begin(); it != watches.watches.end();) {
        // Taken before removal, because erasing invalidates `it`.
        auto next = std::next(it);
        if (it->second->window_label == window_label)
            remove_locked(watches, it);
        it = next;
    }
    if (watches.wake_fd >= 0)
        wake(watches);
}

void stop_every_watch()
{
    auto& watches = table();
    std::thread thread;
    {
        std::lock_guard lock(watches.mutex);
        while (!watches.watches.empty())
            remove_locked(watches, watches.watches.begin());
        // With no thread running, nothing can be polling the descriptors, so they are closed right
        // here.
        if (!watches.thread.joinable()) {
            for (int fd : watches.closing)
                ::close(fd);
            watches.closing.clear();
            return;
        }
        watches.stopping = true;
        wake(watches);
        thread = std::move(watches.thread);
    }
    // Joined outside the lock, because the thread must take the mutex to see `stopping`.
    thread.join();
    std::lock_guard lock(watches.mutex);
    watches.stopping = false;
}

}
