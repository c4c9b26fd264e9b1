/*
 * Builds the JSON answers of the file-system commands: a statx result becomes a record of file
 * kind, size, ids and times, a directory listing becomes a list of name-and-kind records, and raw
 * bytes become the text of a JSON array of numbers. Times the kernel did not report, as shown by
 * stx_mask, come back as null.
 */
#include "services/fs/answers.h"

#include <sys/sysmacros.h>

namespace korvane::services::fs {

namespace {

// Whole milliseconds since the epoch, truncated: 1700000000 s and 999999999 ns give 1700000000999.
json::Json time_in_milliseconds(struct statx_timestamp const& time, bool known)
{
    if (!known)
        return nullptr;
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

}

std::string to_json_byte_array(std::string_view bytes)
{
    std::string text;
    // At most three digits and one comma per byte, plus the two brackets.
    text.reserve(bytes.size() * 4 + 2);
    text.push_back('[');
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            text.push_back(',');
        unsigned value = static_cast<unsigned char>(bytes[i]);
        // Digits are stored lowest first and pushed back in reverse, so 200 stores '0', '0', '2'
        // and writes "200"; the do loop writes "0" for a zero byte, and empty input gives "[]".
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

json::OrderedJson file_info_answer(FileStatus const& info)
{
    // Only the file-type bits are compared, so permission bits never change the three flags.
    auto type = info.stx_mode & S_IFMT;
    json::OrderedJson record;
    record["isFile"] = type == S_IFREG;
    record["isDirectory"] = type == S_IFDIR;
    record["isSymlink"] = type == S_IFLNK;
    record["size"] = info.stx_size;
    record["mtime"] = time_in_milliseconds(info.stx_mtime, info.stx_mask & STATX_MTIME);
    record["atime"] = time_in_milliseconds(info.stx_atime, info.stx_mask & STATX_ATIME);
    record["birthtime"] = time_in_milliseconds(info.stx_btime, info.stx_mask & STATX_BTIME);
    // makedev joins the major and minor numbers into one device number.
    record["dev"] = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    record["ino"] = info.stx_ino;
    record["mode"] = info.stx_mode;
    record["nlink"] = info.stx_nlink;
    record["uid"] = info.stx_uid;
    record["gid"] = info.stx_gid;
    record["rdev"] = static_cast<std::uint64_t>(makedev(info.stx_rdev_major, info.stx_rdev_minor));
    record["blksize"] = info.stx_blksize;
    record["blocks"] = info.stx_blocks;
    record["ctime"] = time_in_milliseconds(info.stx_ctime, info.stx_mask & STATX_CTIME);
    // Git's index keeps whole nanoseconds, which milliseconds cannot carry
    // and a JSON number of nanoseconds since the epoch would round.
    record["mtimeNanos"] = (info.stx_mask & STATX_MTIME) ? json::Json(info.stx_mtime.tv_nsec) : json::Json();
    // Only the part below one second, as for mtime; null when the kernel did not report the change
    // time.
    record["ctimeNanos"] = (info.stx_mask & STATX_CTIME) ? json::Json(info.stx_ctime.tv_nsec) : json::Json();
    return record;
}

json::OrderedJson directory_answer(std::vector<DirectoryEntry> const& entries)
{
    // An empty listing answers an empty list.
    auto answer = json::OrderedJson::array();
    for (auto const& entry : entries) {
        json::OrderedJson item;
        item["name"] = entry.name;
        item["isDirectory"] = entry.is_directory;
        item["isFile"] = entry.is_file;
        item["isSymlink"] = entry.is_symlink;
        answer.push_back(std::move(item));
    }
    return answer;
}

}
