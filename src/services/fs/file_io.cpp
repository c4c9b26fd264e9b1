#include "services/fs/file_io.h"

#include "services/fs/temporary_files.h"
#include "support/tasks/task_pool.h"
#include "support/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::services::fs {

namespace {

constexpr size_t copy_buffer_size = 1 << 20;
// Threads a batch of files is written on. Syncs issued side by side share
// the file system's journal commits, so a batch pays about one commit per
// round instead of one per file.
constexpr size_t batch_width = 16;

Err<std::string> errno_error(int error = errno)
{
    return Err { errno_text(error) };
}

Err<Error> not_a_regular_file()
{
    return Err { Error { EINVAL, "EINVAL: Not a regular file" } };
}

Err<std::string> as_text(Error error)
{
    return Err { std::move(error.text) };
}

std::uint32_t process_umask()
{
    // umask() can only be read by changing it, which races other threads; the
    // kernel reports it here instead.
    static std::uint32_t const mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("Umask:"))
                return static_cast<std::uint32_t>(std::stoul(line.substr(6), nullptr, 8));
        }
        return 022u;
    }();
    return mask;
}

Status<> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno_error();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return Empty {};
}

void sync_folder(Location const& at)
{
    Descriptor fd(::openat(at.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// The entry itself, its last link not followed. A checked path that followed
// its links names no link, so a link found here was swapped in after the
// check and is refused, not gone through.
Result<struct stat, Error> entry_status(Location const& at)
{
    struct stat info {};
    if (::fstatat(at.folder.get(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Err { Error::from_errno(errno) };
    return info;
}

Status<Error> refuse_unless_regular(struct stat const& info)
{
    if (S_ISDIR(info.st_mode))
        return Err { Error::from_errno(EISDIR) };
    if (S_ISLNK(info.st_mode))
        return Err { Error::from_errno(ELOOP) };
    if (!S_ISREG(info.st_mode))
        return not_a_regular_file();
    return Empty {};
}

// Opens the entry itself (never through a link) and makes sure it is a
// regular file; non-blocking so that a pipe swapped in cannot hang the open.
Result<Descriptor, Error> open_regular_entry(Location const& at, int flags, mode_t mode = 0)
{
    Descriptor fd(::openat(at.folder.get(), at.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (fd.get() < 0)
        return Err { Error::from_errno(errno) };
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Err { Error::from_errno(errno) };
    if (!S_ISREG(info.st_mode))
        return not_a_regular_file();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// What a replaced target is: nothing yet, a regular file (whose permission
// bits the new file keeps) or a symbolic link, which is replaced itself and
// never written through; a folder, pipe or device is refused.
struct ReplacedEntry {
    bool exists = false;
    std::optional<std::uint32_t> mode;
};

Result<ReplacedEntry> replaced_entry(Location const& at)
{
    auto info = entry_status(at);
    if (info.is_error()) {
        if (info.error().code == ENOENT)
            return ReplacedEntry {};
        return as_text(info.release_error());
    }
    if (S_ISLNK(info.value().st_mode))
        return ReplacedEntry { true, {} };
    if (auto regular = refuse_unless_regular(info.value()); regular.is_error())
        return as_text(regular.release_error());
    return ReplacedEntry { true, info.value().st_mode & 07777 };
}

enum class ExistingFile {
    Replace,
    // The move fails with EEXIST instead.
    Keep,
};

enum class FolderSync {
    Now,
    // The caller syncs the folder once its other files are in place too.
    Later,
};

// Fills a temporary file beside the target and moves it into place.
Status<> replace_atomically(Location const& target, std::uint32_t mode, ExistingFile existing, std::function<Status<>(int)> const& fill, FolderSync folder_sync = FolderSync::Now)
{
    auto temporary = TRY(create_temporary_file(target));
    int const folder = target.folder.get();
    auto fail = [&](std::string error) -> Status<> {
        discard_temporary_file(target, temporary);
        return Err { std::move(error) };
    };
    if (auto filled = fill(temporary.fd.get()); filled.is_error())
        return fail(filled.release_error());
    if (::fchmod(temporary.fd.get(), mode) != 0 || ::fsync(temporary.fd.get()) != 0)
        return fail(errno_text(errno));
    // Closing reports late write-back failures; the duplicate keeps the lock
    // (it belongs to the open file) until the file has its final name.
    Descriptor lock(::dup(temporary.fd.get()));
    if (auto closed = temporary.fd.close(); closed.is_error())
        return fail(closed.release_error());
    if (existing == ExistingFile::Keep) {
        // linkat() fails with EEXIST if the name appeared meanwhile, so an
        // existing file is never replaced.
        if (::linkat(folder, temporary.name.c_str(), folder, target.name.c_str(), 0) != 0)
            return fail(errno_text(errno));
        ::unlinkat(folder, temporary.name.c_str(), 0);
    } else if (::renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) != 0) {
        return fail(errno_text(errno));
    }
    forget_temporary_file(temporary);
    if (folder_sync == FolderSync::Now)
        sync_folder(target);
    return Empty {};
}

Status<> append_to_file(Location const& at, std::string_view bytes, WriteOptions const& options)
{
    int flags = O_WRONLY | O_APPEND;
    if (options.create || options.create_new)
        flags |= O_CREAT;
    if (options.create_new)
        flags |= O_EXCL;
    auto opened = open_regular_entry(at, flags, options.mode.value_or(0666));
    if (opened.is_error())
        return as_text(opened.release_error());
    auto fd = opened.release_value();
    TRY(write_all(fd.get(), bytes));
    if (::fsync(fd.get()) != 0)
        return errno_error();
    return fd.close();
}

constexpr unsigned statx_fields = STATX_BASIC_STATS | STATX_BTIME;

// A folder below `folder`, opened for listing without following a link.
Result<std::unique_ptr<DIR, int (*)(DIR*)>, Error> open_listing(int folder, char const* name)
{
    Descriptor fd(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        int error = errno;
        struct stat info {};
        // O_DIRECTORY on a link answers ENOTDIR; the cause is the link.
        if (error == ENOTDIR && ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            error = ELOOP;
        return Err { Error::from_errno(error) };
    }
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd.get()), &::closedir);
    if (!listing)
        return Err { Error::from_errno(errno) };
    fd.release();
    return listing;
}

Result<std::vector<std::string>, Error> entry_names(DIR* listing)
{
    std::vector<std::string> names;
    errno = 0;
    while (auto* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    if (errno != 0)
        return Err { Error::from_errno(errno) };
    return names;
}

// Sizes of the regular files below a folder; links are not followed, so a
// link to a large folder adds nothing.
Result<std::uint64_t, Error> size_below(int folder, char const* name)
{
    auto listing = TRY(open_listing(folder, name));
    auto names = TRY(entry_names(listing.get()));
    std::uint64_t total = 0;
    for (auto const& entry : names) {
        struct stat info {};
        if (::fstatat(dirfd(listing.get()), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode))
            total += static_cast<std::uint64_t>(info.st_size);
        else if (S_ISDIR(info.st_mode))
            total += TRY(size_below(dirfd(listing.get()), entry.c_str()));
    }
    return total;
}

// Removes a folder's contents, then the folder; a link is removed, never
// what it points to, and a folder swapped for a link meanwhile is not entered.
Status<Error> remove_below(int folder, char const* name)
{
    {
        auto listing = TRY(open_listing(folder, name));
        auto names = TRY(entry_names(listing.get()));
        for (auto const& entry : names) {
            struct stat info {};
            int const inner = dirfd(listing.get());
            if (::fstatat(inner, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return Err { Error::from_errno(errno) };
            }
            if (S_ISDIR(info.st_mode)) {
                TRY(remove_below(inner, entry.c_str()));
                continue;
            }
            if (::unlinkat(inner, entry.c_str(), 0) != 0 && errno != ENOENT)
                return Err { Error::from_errno(errno) };
        }
    }
    if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        return Err { Error::from_errno(errno) };
    return Empty {};
}

Status<> replace_file(Location const& target, std::string_view bytes, WriteOptions const& options, FolderSync folder_sync)
{
    auto existing = TRY(replaced_entry(target));
    if (existing.exists && options.create_new)
        return errno_error(EEXIST);
    if (!existing.exists && !options.create && !options.create_new)
        return errno_error(ENOENT);
    auto mode = existing.mode.value_or(options.mode.value_or(0666 & ~process_umask()));
    return replace_atomically(target, mode, options.create_new ? ExistingFile::Keep : ExistingFile::Replace, [&](int fd) { return write_all(fd, bytes); }, folder_sync);
}

std::string folder_of(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}

Status<> write_file_atomically(Location const& target, std::string_view bytes, WriteOptions const& options)
{
    if (options.append)
        return append_to_file(target, bytes, options);
    return replace_file(target, bytes, options, FolderSync::Now);
}

std::vector<Status<>> write_files_atomically(std::vector<BatchedWrite> const& files)
{
    std::vector<Status<>> results(files.size(), Empty {});
    // One held folder per folder written into, for its sync.
    std::mutex mutex;
    std::map<std::string, Location> folders;
    tasks::run_side_by_side(files.size(), batch_width, [&](size_t index) {
        auto target = locate(files[index].resolved_path);
        if (target.is_error()) {
            results[index] = Err { target.release_error() };
            return;
        }
        results[index] = replace_file(target.value(), files[index].bytes, {}, FolderSync::Later);
        if (results[index].is_ok()) {
            std::lock_guard lock(mutex);
            folders.try_emplace(folder_of(target.value().path), target.release_value());
        }
    });
    // One sync of each folder makes every rename into it durable.
    std::vector<Location const*> to_sync;
    for (auto const& [path, location] : folders)
        to_sync.push_back(&location);
    tasks::run_side_by_side(to_sync.size(), batch_width, [&](size_t index) { sync_folder(*to_sync[index]); });
    return results;
}

std::vector<Result<std::string>> read_regular_files(std::vector<std::string> const& resolved_paths, std::optional<std::uint64_t> largest)
{
    // One after another on this thread: a read from the page cache costs less
    // than waking another thread for it, all the more on a busy machine.
    std::vector<Result<std::string>> results;
    results.reserve(resolved_paths.size());
    for (auto const& path : resolved_paths) {
        auto at = locate(path);
        results.push_back(at.is_error() ? Result<std::string>(Err { at.release_error() }) : read_regular_file(at.value(), largest));
    }
    return results;
}

Status<> copy_file_atomically(Location const& from, Location const& to)
{
    auto opened = open_regular_file_for_reading(from);
    if (opened.is_error())
        return as_text(opened.release_error());
    Descriptor source(opened.release_value());
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        return errno_error();
    TRY(replaced_entry(to));
    return replace_atomically(to, info.st_mode & 07777, ExistingFile::Replace, [&](int fd) -> Status<> {
        std::vector<char> buffer(copy_buffer_size);
        while (true) {
            auto count = ::read(source.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return errno_error();
            }
            if (count == 0)
                return Empty {};
            TRY(write_all(fd, std::string_view(buffer.data(), static_cast<size_t>(count))));
        }
    });
}

Result<int, Error> open_regular_file_for_reading(Location const& at)
{
    // Checked before opening: opening some devices already has effects.
    auto info = TRY(entry_status(at));
    TRY(refuse_unless_regular(info));
    return TRY(open_regular_entry(at, O_RDONLY)).release();
}

Result<std::string> read_regular_file(Location const& at, std::optional<std::uint64_t> largest)
{
    auto opened = open_regular_file_for_reading(at);
    if (opened.is_error())
        return as_text(opened.release_error());
    Descriptor fd(opened.release_value());
    struct stat info {};
    // Read straight into the text. The size is only a hint (the file may
    // change meanwhile); the byte past it lets the read that finds the end
    // come without growing the text.
    size_t expected = ::fstat(fd.get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    if (largest && expected > *largest)
        return errno_error(EFBIG);
    std::string bytes(expected + 1, '\0');
    size_t filled = 0;
    while (true) {
        if (largest && filled > *largest)
            return errno_error(EFBIG);
        if (filled == bytes.size())
            bytes.resize(std::max(bytes.size() * 2, copy_buffer_size));
        auto count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno_error();
        }
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += static_cast<size_t>(count);
    }
}

Result<int> open_file(Location const& at, OpenOptions const& options)
{
    if (!options.write && !options.append) {
        auto opened = open_regular_file_for_reading(at);
        if (opened.is_error())
            return as_text(opened.release_error());
        return opened.release_value();
    }
    int flags = options.read ? O_RDWR : O_WRONLY;
    if (options.append)
        flags |= O_APPEND;
    if (options.truncate)
        flags |= O_TRUNC;
    if (options.create || options.create_new)
        flags |= O_CREAT;
    if (options.create_new)
        flags |= O_EXCL;
    if (auto info = entry_status(at); info.is_ok()) {
        if (auto regular = refuse_unless_regular(info.value()); regular.is_error())
            return as_text(regular.release_error());
    }
    auto opened = open_regular_entry(at, flags, options.mode);
    if (opened.is_error())
        return as_text(opened.release_error());
    return opened.release_value().release();
}

Status<> check_utf8(std::string_view bytes)
{
    if (auto offset = text::first_invalid_utf8_offset(bytes))
        return Err { "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset " + std::to_string(*offset) + ")" };
    return Empty {};
}

Result<FileStatus> file_status(Location const& at)
{
    FileStatus info {};
    if (::statx(at.folder.get(), at.name.c_str(), AT_SYMLINK_NOFOLLOW, statx_fields, &info) != 0)
        return errno_error();
    return info;
}

Result<std::string> read_link(Location const& at)
{
    std::string target(256, '\0');
    while (true) {
        auto length = ::readlinkat(at.folder.get(), at.name.c_str(), target.data(), target.size());
        if (length < 0)
            return errno_error();
        // A target that fills the buffer may have been cut; read it again with more room.
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

Result<FileStatus> file_status_of_descriptor(int descriptor)
{
    FileStatus info {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, statx_fields, &info) != 0)
        return errno_error();
    return info;
}

Result<std::vector<DirectoryEntry>> list_directory(Location const& at)
{
    auto listing = open_listing(at.folder.get(), at.name.c_str());
    if (listing.is_error())
        return as_text(listing.release_error());
    auto folder = listing.release_value();
    auto names = entry_names(folder.get());
    if (names.is_error())
        return as_text(names.release_error());
    std::sort(names.value().begin(), names.value().end());
    std::vector<DirectoryEntry> entries;
    entries.reserve(names.value().size());
    for (auto& name : names.value()) {
        struct stat info {};
        bool known = ::fstatat(dirfd(folder.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        entries.push_back({
            .name = std::move(name),
            .is_directory = known && S_ISDIR(info.st_mode),
            .is_file = known && S_ISREG(info.st_mode),
            .is_symlink = known && S_ISLNK(info.st_mode),
        });
    }
    return entries;
}

Status<> make_directory(Location const& at, std::uint32_t mode)
{
    if (::mkdirat(at.folder.get(), at.name.c_str(), mode) != 0)
        return errno_error();
    return Empty {};
}

Status<> make_directories(std::string const& resolved_path, std::uint32_t mode)
{
    auto root = open_without_links("/", O_PATH | O_DIRECTORY);
    if (root.is_error())
        return as_text(root.release_error());
    auto current = root.release_value();
    size_t start = 1;
    while (start < resolved_path.size()) {
        auto end = resolved_path.find('/', start);
        auto name = resolved_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool is_last = end == std::string::npos;
        start = is_last ? resolved_path.size() : end + 1;
        int made = ::mkdirat(current.get(), name.c_str(), mode);
        int error = made == 0 ? 0 : errno;
        // Each folder is entered without following a link, so one swapped in
        // after the check leads nowhere.
        Descriptor next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (next.get() < 0 || ::fstat(next.get(), &info) != 0)
            return errno_error(error ? error : errno);
        if (S_ISLNK(info.st_mode))
            return errno_error(ELOOP);
        if (!S_ISDIR(info.st_mode))
            return errno_error(is_last ? EEXIST : ENOTDIR);
        current = std::move(next);
    }
    return Empty {};
}

Status<> remove_entry(Location const& at, bool recursive)
{
    struct stat info {};
    if (::fstatat(at.folder.get(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno_error();
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(at.folder.get(), at.name.c_str(), 0) != 0)
            return errno_error();
        return Empty {};
    }
    if (!recursive) {
        if (::unlinkat(at.folder.get(), at.name.c_str(), AT_REMOVEDIR) != 0)
            return errno_error();
        return Empty {};
    }
    if (auto removed = remove_below(at.folder.get(), at.name.c_str()); removed.is_error())
        return as_text(removed.release_error());
    return Empty {};
}

Status<> rename_entry(Location const& from, Location const& to)
{
    if (::renameat(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str()) != 0)
        return errno_error();
    return Empty {};
}

Status<> truncate_file(Location const& at, std::uint64_t length)
{
    auto info = entry_status(at);
    if (info.is_error())
        return as_text(info.release_error());
    if (auto regular = refuse_unless_regular(info.value()); regular.is_error())
        return as_text(regular.release_error());
    auto opened = open_regular_entry(at, O_WRONLY);
    if (opened.is_error())
        return as_text(opened.release_error());
    if (::ftruncate(opened.value().get(), static_cast<off_t>(length)) != 0)
        return errno_error();
    return Empty {};
}

Result<bool> entry_exists(std::string const& resolved_path)
{
    auto at = locate_entry(resolved_path);
    if (at.is_error()) {
        if (at.error().code == ENOENT || at.error().code == ENOTDIR)
            return false;
        return as_text(at.release_error());
    }
    struct stat info {};
    if (::fstatat(at.value().folder.get(), at.value().name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    return errno_error();
}

Result<std::uint64_t> total_size(Location const& at)
{
    struct stat info {};
    if (::fstatat(at.folder.get(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno_error();
    if (!S_ISDIR(info.st_mode))
        return static_cast<std::uint64_t>(info.st_size);
    auto total = size_below(at.folder.get(), at.name.c_str());
    if (total.is_error())
        return as_text(total.release_error());
    return total.release_value();
}

}
