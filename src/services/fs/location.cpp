/*
 * Opens absolute paths without going through any symbolic link, and turns a resolved path into an
 * open parent folder plus a name. open_without_links tries the openat2 system call first. Once
 * that call answers ENOSYS, it clears a process-wide flag so that every later call goes straight
 * to the component walk in open_by_components. locate_entry opens the parent of a path this way,
 * and locate turns its error into plain text.
 */
#include "services/fs/location.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::services::fs {

namespace {

Err<Error> failure(int code)
{
    return Err { Error::from_errno(code) };
}

// Kernels before 5.6, and sandboxes that filter the call, answer ENOSYS.
std::atomic<bool> kernel_has_openat2 { true };

int call_openat2(std::string const& path, int flags, mode_t mode)
{
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    // openat2 rejects a nonzero mode unless the flags create a file, so the mode is passed only
    // with O_CREAT or O_TMPFILE.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    // AT_FDCWD matters only for relative paths, and callers pass absolute ones; a failure returns
    // -1 with errno set for open_without_links to inspect.
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

// The same walk openat2 makes, one component at a time: every component is
// opened without following it, so a link met anywhere fails the walk.
Result<Descriptor, Error> open_by_components(std::string const& path, int flags, mode_t mode)
{
    Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        return failure(errno);
    // The walk starts from the root descriptor, so index 0, the leading slash, is skipped: for
    // "/a/b" the first component is "a" and the last is "b".
    size_t start = 1;
    while (true) {
        while (start < path.size() && path[start] == '/')
            ++start;
        if (start >= path.size()) {
            // The path named the root itself.
            Descriptor root(::openat(current.get(), ".", flags | O_CLOEXEC, mode));
            if (root.get() < 0)
                return failure(errno);
            return root;
        }
        auto end = path.find('/', start);
        auto component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Trailing slashes add no component: in "/a/b/" the component "b" is the last one.
        bool is_last = end == std::string::npos || path.find_first_not_of('/', end) == std::string::npos;
        if (is_last) {
            Descriptor last(::openat(current.get(), component.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
            if (last.get() < 0) {
                int error = errno;
                struct stat info {};
                // O_DIRECTORY on a link answers ENOTDIR; the cause is the link.
                if (error == ENOTDIR && ::fstatat(current.get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                    error = ELOOP;
                return failure(error);
            }
            struct stat info {};
            // O_PATH with O_NOFOLLOW opens a link itself rather than failing.
            if ((flags & O_PATH) && ::fstat(last.get(), &info) == 0 && S_ISLNK(info.st_mode))
                return failure(ELOOP);
            return last;
        }
        // Intermediate components are opened only as O_PATH references, and O_NOFOLLOW here opens
        // a link itself instead of failing, so the fstat below is what detects it.
        Descriptor next(::openat(current.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return failure(errno);
        struct stat info {};
        if (::fstat(next.get(), &info) != 0)
            return failure(errno);
        if (S_ISLNK(info.st_mode))
            return failure(ELOOP);
        if (!S_ISDIR(info.st_mode))
            return failure(ENOTDIR);
        current = std::move(next);
        start = end + 1;
    }
}

std::string folder_of(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}

Status<> Descriptor::close()
{
    int fd = release();
    // The descriptor is released first so the destructor will not close it again; an EINTR from
    // close is not reported as a failure.
    if (::close(fd) != 0 && errno != EINTR)
        return Err { errno_text(errno) };
    return Empty {};
}

void Descriptor::reset()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Result<Descriptor, Error> open_without_links(std::string const& absolute_path, int flags, mode_t mode)
{
    if (kernel_has_openat2.load(std::memory_order_relaxed)) {
        int fd = call_openat2(absolute_path, flags | O_CLOEXEC, mode);
        if (fd >= 0)
            return Descriptor(fd);
        // Errors other than ENOSYS, such as ELOOP for a link on the way, are the kernel's answer
        // for this path and are not retried with the walk.
        if (errno != ENOSYS)
            return failure(errno);
        // Relaxed order is enough because the flag only goes from true to false; a caller racing
        // with this store merely tries openat2 once more.
        kernel_has_openat2.store(false, std::memory_order_relaxed);
    }
    return open_by_components(absolute_path, flags, mode);
}

Result<Location, Error> locate_entry(std::string const& resolved_path)
{
    if (resolved_path == "/") {
        // The root has no parent folder, so the root itself is held and named ".".
        auto root = TRY(open_without_links("/", O_PATH | O_DIRECTORY));
        return Location { std::move(root), ".", resolved_path };
    }
    auto folder = TRY(open_without_links(folder_of(resolved_path), O_PATH | O_DIRECTORY));
    // For "/home/u/notes.txt" this opens "/home/u" and keeps the name "notes.txt".
    return Location { std::move(folder), resolved_path.substr(resolved_path.rfind('/') + 1), resolved_path };
}

Result<Location> locate(std::string const& resolved_path)
{
    auto location = locate_entry(resolved_path);
    if (location.is_error())
        return Err { location.release_error().text };
    return location.release_value();
}

}
