#include "services/fs/temporary_files.h"

#include "services/fs/scope.h"
#include "support/paths/app_paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::services::fs {

namespace {

constexpr std::string_view suffix_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t suffix_length = 6;
constexpr std::string_view marker = ".tmp-";
// Room for the dot, the marker and the suffix within the 255-byte name limit.
constexpr size_t kept_name_length = 200;
// The journal is rewritten without its finished records once it grows past this.
constexpr off_t journal_compaction_size = 64 * 1024;

std::string temporary_prefix(std::string const& target_name)
{
    return "." + target_name.substr(0, kept_name_length) + std::string(marker);
}

bool is_suffix(std::string_view text)
{
    return text.size() == suffix_length && text.find_first_not_of(suffix_letters) == std::string_view::npos;
}

// ".NAME.tmp-XXXXXX" for this target only.
bool is_temporary_name_of(std::string_view name, std::string const& prefix)
{
    return name.starts_with(prefix) && is_suffix(name.substr(prefix.size()));
}

// ".NAME.tmp-XXXXXX" for any target.
bool is_temporary_name(std::string_view name)
{
    if (name.size() < 1 + 1 + marker.size() + suffix_length || name.front() != '.')
        return false;
    auto suffix_start = name.size() - suffix_length;
    return name.substr(suffix_start - marker.size(), marker.size()) == marker && is_suffix(name.substr(suffix_start));
}

std::string random_suffix()
{
    unsigned char bytes[suffix_length];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        auto count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            std::abort();
        filled += static_cast<size_t>(count);
    }
    std::string suffix;
    for (auto byte : bytes)
        suffix.push_back(suffix_letters[byte % suffix_letters.size()]);
    return suffix;
}

bool is_same_file(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Abandoned {
    Removed,
    // A writer still holds it.
    InUse,
    // Gone already, or not a regular file of this user.
    NotThere,
};

// Removes one temporary file when no writer holds its lock any more.
Abandoned remove_if_abandoned(int folder, std::string const& name)
{
    struct stat before {};
    if (::fstatat(folder, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode) || before.st_uid != ::geteuid())
        return Abandoned::NotThere;
    Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return Abandoned::NotThere;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Abandoned::InUse : Abandoned::NotThere;
    // The name must still be the file that was locked: its writer may have
    // renamed it meanwhile and another file may carry the name now.
    struct stat opened {};
    struct stat now {};
    if (::fstat(fd.get(), &opened) != 0 || ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !is_same_file(opened, now))
        return Abandoned::NotThere;
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? Abandoned::Removed : Abandoned::NotThere;
}

void remove_abandoned_siblings(Location const& target)
{
    Descriptor listing(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() < 0)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listing.get()), &::closedir);
    if (!folder)
        return;
    listing.release();
    auto prefix = temporary_prefix(target.name);
    std::vector<std::string> names;
    while (auto* entry = ::readdir(folder.get())) {
        if (is_temporary_name_of(entry->d_name, prefix))
            names.emplace_back(entry->d_name);
    }
    for (auto const& name : names)
        remove_if_abandoned(target.folder.get(), name);
}

std::string folder_part(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string join(std::string const& folder, std::string const& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The journal: records "+PATH\0" when a temporary file is about to be made
// and "-PATH\0" when it is gone (or was never made), appended under an exclusive flock of the journal itself.
class Journal {
public:
    enum class Creation {
        Create,
        ExistingOnly,
    };

    explicit Journal(Creation creation)
    {
        auto folder = paths::state_directory();
        if (creation == Creation::Create) {
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
        }
        int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (creation == Creation::Create ? O_CREAT : 0);
        m_fd = Descriptor(::open((folder / "unfinished-writes").c_str(), flags, 0600));
        if (m_fd.get() >= 0)
            ::flock(m_fd.get(), LOCK_EX);
    }

    bool is_open() const { return m_fd.get() >= 0; }

    void append(char kind, std::string const& path)
    {
        std::string record = kind + path;
        record.push_back('\0');
        // A short write leaves a record without its NUL, which reading skips.
        (void)!::write(m_fd.get(), record.data(), record.size());
    }

    off_t size() const
    {
        struct stat info {};
        return ::fstat(m_fd.get(), &info) == 0 ? info.st_size : 0;
    }

    // The paths made and not yet gone, in the order they were made.
    std::vector<std::string> unfinished() const
    {
        std::string text;
        char buffer[8192];
        for (off_t offset = 0;;) {
            auto count = ::pread(m_fd.get(), buffer, sizeof buffer, offset);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            text.append(buffer, static_cast<size_t>(count));
            offset += count;
        }
        std::vector<std::string> made;
        std::set<std::string> gone;
        size_t start = 0;
        for (auto end = text.find('\0'); end != std::string::npos; start = end + 1, end = text.find('\0', start)) {
            auto record = std::string_view(text).substr(start, end - start);
            if (record.size() < 2 || record[1] != '/')
                continue;
            if (record[0] == '+')
                made.emplace_back(record.substr(1));
            else if (record[0] == '-')
                gone.emplace(record.substr(1));
        }
        std::erase_if(made, [&](auto const& path) { return gone.contains(path); });
        return made;
    }

    void rewrite(std::vector<std::string> const& paths)
    {
        if (::ftruncate(m_fd.get(), 0) != 0)
            return;
        for (auto const& path : paths)
            append('+', path);
    }

private:
    Descriptor m_fd;
};

}

Result<TemporaryFile> create_temporary_file(Location const& target)
{
    remove_abandoned_siblings(target);
    auto prefix = temporary_prefix(target.name);
    int const folder = target.folder.get();
    auto record = [](char kind, std::string const& path) {
        if (Journal journal(kind == '+' ? Journal::Creation::Create : Journal::Creation::ExistingOnly); journal.is_open())
            journal.append(kind, path);
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto name = prefix + random_suffix();
        auto path = join(folder_part(target.path), name);
        // Recorded before the file exists, so a writer killed at any moment
        // after leaves a record for the next start; a record of a file that
        // never came to be is dropped then.
        record('+', path);
        Descriptor fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            auto const error = errno;
            record('-', path);
            if (error == EEXIST)
                continue;
            return Err { errno_text(error) };
        }
        // File systems without flock leave the file unlocked; then no cleaner
        // can take the lock either, and nothing removes it while it is written.
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        // Between creating and locking, a cleaner may have taken the lock and
        // removed the file: then it is made again under another name.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !is_same_file(opened, named)) {
            record('-', path);
            continue;
        }
        return TemporaryFile { std::move(fd), std::move(name), std::move(path) };
    }
    return Err { errno_text(EEXIST) };
}

void forget_temporary_file(TemporaryFile& file)
{
    Journal journal(Journal::Creation::ExistingOnly);
    if (!journal.is_open())
        return;
    journal.append('-', file.path);
    if (journal.size() > journal_compaction_size)
        journal.rewrite(journal.unfinished());
}

void discard_temporary_file(Location const& target, TemporaryFile& file)
{
    ::unlinkat(target.folder.get(), file.name.c_str(), 0);
    forget_temporary_file(file);
}

void remove_abandoned_temporary_files()
{
    Journal journal(Journal::Creation::ExistingOnly);
    if (!journal.is_open())
        return;
    std::vector<std::string> still_written;
    for (auto const& path : journal.unfinished()) {
        auto name = path.substr(path.rfind('/') + 1);
        if (!is_temporary_name(name))
            continue;
        // Only where the page may still write: a folder that has left the
        // scope (or a picked folder of an earlier run) is not touched.
        auto checked = check_path(path, FinalLink::Keep);
        if (checked.is_error() || checked.value().resolved != path)
            continue;
        auto location = locate(path);
        if (location.is_error())
            continue;
        if (remove_if_abandoned(location.value().folder.get(), name) == Abandoned::InUse)
            still_written.push_back(path);
    }
    journal.rewrite(still_written);
}

}
