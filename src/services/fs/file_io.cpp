#include "services/fs/file_io.h"

#include "support/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace korvane::services::fs {

namespace {

constexpr size_t copy_buffer_size = 1 << 20;

// Closes a descriptor when it goes out of scope unless released.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // Closing reports the write-back failures of some file systems.
    Status<> close()
    {
        int fd = release();
        if (::close(fd) != 0 && errno != EINTR)
            return Err { errno_text(errno) };
        return Empty {};
    }

private:
    int m_fd;
};

Err<std::string> errno_error(int error = errno)
{
    return Err { errno_text(error) };
}

std::string folder_of(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string name_of(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

void sync_folder(std::string const& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder; the rename itself has happened.
    ::fsync(fd);
    ::close(fd);
}

// What a replaced target allows: nothing (a new file), a regular file's
// permission bits, or a refusal for a folder, pipe or device.
Result<std::optional<std::uint32_t>> existing_file_mode(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::optional<std::uint32_t> {};
        return errno_error();
    }
    if (S_ISDIR(info.st_mode))
        return errno_error(EISDIR);
    if (!S_ISREG(info.st_mode))
        return Err { std::string("EINVAL: Not a regular file") };
    return std::optional<std::uint32_t> { info.st_mode & 07777 };
}

enum class ExistingFile {
    Replace,
    // The move fails with EEXIST instead.
    Keep,
};

// Fills a temporary file beside `path` and moves it into place.
Status<> replace_atomically(std::string const& path, std::uint32_t mode, ExistingFile existing, std::function<Status<>(int)> const& fill)
{
    auto folder = folder_of(path);
    // Room for the prefix and suffix within the 255-byte name limit.
    auto name = name_of(path).substr(0, 200);
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".tmp-XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno_error();
    auto fail = [&](std::string error) -> Status<> {
        ::unlink(temporary.c_str());
        return Err { std::move(error) };
    };
    if (auto filled = fill(fd.get()); filled.is_error())
        return fail(filled.release_error());
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)
        return fail(errno_text(errno));
    if (auto closed = fd.close(); closed.is_error())
        return fail(closed.release_error());
    if (existing == ExistingFile::Keep) {
        // link() fails with EEXIST if the name appeared meanwhile, so an
        // existing file is never replaced.
        if (::link(temporary.c_str(), path.c_str()) != 0)
            return fail(errno_text(errno));
        ::unlink(temporary.c_str());
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(errno_text(errno));
    }
    sync_folder(folder);
    return Empty {};
}

Status<> append_to_file(std::string const& path, std::string_view bytes, WriteOptions const& options)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (options.create || options.create_new)
        flags |= O_CREAT;
    if (options.create_new)
        flags |= O_EXCL;
    Descriptor fd(::open(path.c_str(), flags, options.mode.value_or(0666)));
    if (fd.get() < 0)
        return errno_error();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errno_error();
    if (!S_ISREG(info.st_mode))
        return Err { std::string("EINVAL: Not a regular file") };
    TRY(write_all(fd.get(), bytes));
    if (::fsync(fd.get()) != 0)
        return errno_error();
    return fd.close();
}

json::Json time_in_milliseconds(struct statx_timestamp const& time, bool known)
{
    if (!known)
        return nullptr;
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

json::OrderedJson to_file_info(struct statx const& info)
{
    auto type = info.stx_mode & S_IFMT;
    json::OrderedJson record;
    record["isFile"] = type == S_IFREG;
    record["isDirectory"] = type == S_IFDIR;
    record["isSymlink"] = type == S_IFLNK;
    record["size"] = info.stx_size;
    record["mtime"] = time_in_milliseconds(info.stx_mtime, info.stx_mask & STATX_MTIME);
    record["atime"] = time_in_milliseconds(info.stx_atime, info.stx_mask & STATX_ATIME);
    record["birthtime"] = time_in_milliseconds(info.stx_btime, info.stx_mask & STATX_BTIME);
    record["dev"] = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    record["ino"] = info.stx_ino;
    record["mode"] = info.stx_mode;
    record["nlink"] = info.stx_nlink;
    record["uid"] = info.stx_uid;
    record["gid"] = info.stx_gid;
    record["rdev"] = static_cast<std::uint64_t>(makedev(info.stx_rdev_major, info.stx_rdev_minor));
    record["blksize"] = info.stx_blksize;
    record["blocks"] = info.stx_blocks;
    return record;
}

constexpr unsigned statx_fields = STATX_BASIC_STATS | STATX_BTIME;

}

std::string errno_text(int error)
{
    char const* name = strerrorname_np(error);
    char const* description = strerrordesc_np(error);
    if (!name || !description)
        return "Unknown error " + std::to_string(error);
    return std::string(name) + ": " + description;
}

Status<> write_file_atomically(std::string const& path, std::string_view bytes, WriteOptions const& options)
{
    if (options.append)
        return append_to_file(path, bytes, options);
    auto existing = TRY(existing_file_mode(path));
    if (existing && options.create_new)
        return errno_error(EEXIST);
    if (!existing && !options.create && !options.create_new)
        return errno_error(ENOENT);
    auto mode = existing.value_or(options.mode.value_or(0666 & ~process_umask()));
    return replace_atomically(path, mode, options.create_new ? ExistingFile::Keep : ExistingFile::Replace, [&](int fd) { return write_all(fd, bytes); });
}

Status<> copy_file_atomically(std::string const& from, std::string const& to)
{
    Descriptor source(TRY(open_regular_file_for_reading(from)));
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        return errno_error();
    TRY(existing_file_mode(to));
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

Result<int> open_regular_file_for_reading(std::string const& path)
{
    struct stat info {};
    // Checked before opening: opening some devices already has effects.
    if (::stat(path.c_str(), &info) != 0)
        return errno_error();
    if (S_ISDIR(info.st_mode))
        return errno_error(EISDIR);
    if (!S_ISREG(info.st_mode))
        return Err { std::string("EINVAL: Not a regular file") };
    // Non-blocking so that a pipe swapped in meanwhile cannot hang the open.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return errno_error();
    if (::fstat(fd.get(), &info) != 0)
        return errno_error();
    if (!S_ISREG(info.st_mode))
        return Err { std::string("EINVAL: Not a regular file") };
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

Result<std::string> read_regular_file(std::string const& path)
{
    Descriptor fd(TRY(open_regular_file_for_reading(path)));
    struct stat info {};
    std::string bytes;
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    std::vector<char> buffer(copy_buffer_size);
    while (true) {
        auto count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno_error();
        }
        if (count == 0)
            return bytes;
        bytes.append(buffer.data(), static_cast<size_t>(count));
    }
}

Status<> check_utf8(std::string_view bytes)
{
    if (auto offset = text::first_invalid_utf8_offset(bytes))
        return Err { "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset " + std::to_string(*offset) + ")" };
    return Empty {};
}

std::string to_json_byte_array(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 4 + 2);
    text.push_back('[');
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            text.push_back(',');
        unsigned value = static_cast<unsigned char>(bytes[i]);
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            text.push_back(digits[--count]);
    }
    text.push_back(']');
    return text;
}

Result<json::OrderedJson> file_info(std::string const& path, StatTarget target)
{
    struct statx info {};
    int flags = target == StatTarget::Link ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, path.c_str(), flags, statx_fields, &info) != 0)
        return errno_error();
    return to_file_info(info);
}

Result<json::OrderedJson> file_info_of_descriptor(int descriptor)
{
    struct statx info {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, statx_fields, &info) != 0)
        return errno_error();
    return to_file_info(info);
}

Result<json::OrderedJson> list_directory(std::string const& path)
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), &::closedir);
    if (!folder)
        return errno_error();
    std::vector<std::string> names;
    errno = 0;
    while (auto* entry = ::readdir(folder.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    if (errno != 0)
        return errno_error();
    std::sort(names.begin(), names.end());
    auto entries = json::OrderedJson::array();
    for (auto const& name : names) {
        struct stat info {};
        bool known = ::fstatat(dirfd(folder.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        json::OrderedJson entry;
        entry["name"] = name;
        entry["isDirectory"] = known && S_ISDIR(info.st_mode);
        entry["isFile"] = known && S_ISREG(info.st_mode);
        entry["isSymlink"] = known && S_ISLNK(info.st_mode);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Status<> make_directory(std::string const& path, bool recursive, std::uint32_t mode)
{
    if (!recursive) {
        if (::mkdir(path.c_str(), mode) != 0)
            return errno_error();
        return Empty {};
    }
    // Each missing ancestor in turn; an existing folder on the way is fine.
    size_t position = 0;
    while (position != std::string::npos) {
        position = path.find('/', position + 1);
        auto prefix = path.substr(0, position);
        if (::mkdir(prefix.c_str(), mode) == 0)
            continue;
        int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return errno_error(position == std::string::npos ? EEXIST : ENOTDIR);
            continue;
        }
        return errno_error(error);
    }
    return Empty {};
}

Status<> remove_entry(std::string const& path, bool recursive)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno_error();
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0)
            return errno_error();
        return Empty {};
    }
    if (!recursive) {
        if (::rmdir(path.c_str()) != 0)
            return errno_error();
        return Empty {};
    }
    // remove_all removes links, never what they point to.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        return errno_error(error.value());
    return Empty {};
}

Status<> rename_entry(std::string const& from, std::string const& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno_error();
    return Empty {};
}

Status<> truncate_file(std::string const& path, std::uint64_t length)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno_error();
    if (S_ISDIR(info.st_mode))
        return errno_error(EISDIR);
    if (!S_ISREG(info.st_mode))
        return Err { std::string("EINVAL: Not a regular file") };
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        return errno_error();
    return Empty {};
}

Result<bool> entry_exists(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    return errno_error();
}

Result<std::uint64_t> total_size(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno_error();
    if (!S_ISDIR(info.st_mode))
        return static_cast<std::uint64_t>(info.st_size);
    std::uint64_t total = 0;
    std::error_code error;
    // Links are not followed, so a link to a large folder adds nothing.
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code entry_error;
        if (!std::filesystem::is_regular_file(it->symlink_status(entry_error)))
            continue;
        auto size = it->file_size(entry_error);
        if (!entry_error)
            total += size;
    }
    if (error)
        return errno_error(error.value());
    return total;
}

}
