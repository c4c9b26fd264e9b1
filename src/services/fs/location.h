#pragma once

#include "services/fs/errors.h"
#include "support/result.h"

#include <string>
#include <sys/types.h>
#include <utility>

namespace korvane::services::fs {

// Closes a descriptor when it goes out of scope unless released.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // Closing reports the write-back failures of some file systems.
    Status<> close();

private:
    void reset();

    int m_fd = -1;
};

// Opens an absolute path that must hold no symbolic link: with openat2 and
// RESOLVE_NO_SYMLINKS where the kernel has it, else one component at a time
// with O_NOFOLLOW. A link anywhere on the way (the last component included)
// fails with ELOOP, so what is opened is the place that was checked.
Result<Descriptor, Error> open_without_links(std::string const& absolute_path, int flags, mode_t mode = 0);

// The entry a checked path names: the folder that holds it, held open
// (reached through no link), and its name in that folder ("." for the root).
// Every operation on it is an *at call on the folder with the last link not
// followed, so a link swapped in after the check is never gone through.
struct Location {
    Descriptor folder;
    std::string name;
    // The checked, resolved path, for texts and the journal of temporary files.
    std::string path;
};

// Fails as the kernel would for the folder (ENOENT, ENOTDIR, EACCES) or with
// ELOOP when a link appeared on the way since the check.
Result<Location, Error> locate_entry(std::string const& resolved_path);
Result<Location> locate(std::string const& resolved_path);

}
