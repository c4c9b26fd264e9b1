/*
 * Answers the page's "plugin:fs|" calls. register_fs_service sets the scope options, clears
 * abandoned temporary files and registers each entry of the command table. Each call then runs on
 * a blocking task, where run wraps it in Arguments, refuses a raw-byte payload and replies with
 * the command's JSON text or its error text. Arguments reads and checks each value, and every path
 * passes through check_path or check_path_for_change and then locate before a file_io call touches
 * it. Open files, line readers and watches are kept per window label and dropped together when
 * that page goes.
 */
#include "services/fs/fs_service.h"

#include "calls/page_lifecycle.h"

#include "calls/service_registry.h"
#include "services/fs/answers.h"
#include "services/fs/file_io.h"
#include "services/fs/handles.h"
#include "services/fs/scope.h"
#include "services/fs/temporary_files.h"
#include "services/fs/watcher.h"
#include "support/base64/base64.h"
#include "support/json/record_reader.h"
#include "support/tasks/task_pool.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>
#include <vector>

namespace korvane::services::fs {

namespace {

// Every registered key starts with this, so cutting its length off leaves the bare name used in
// error texts: "plugin:fs|read_dir" gives "read_dir".
constexpr std::string_view command_prefix = "plugin:fs|";
// One `read` answers at most this much, however much was asked for.
constexpr std::uint64_t largest_read = 64ull << 20;
// Bytes read per refill of a line reader's buffer; a line longer than this is answered only after
// several reads.
constexpr size_t line_chunk_size = 64 * 1024;
// Entries of one batch call; a batch holds each folder it writes into open
// until that folder's sync.
constexpr size_t largest_batch = 512;

// JSON numbers written by a page may arrive as signed integers.
bool is_non_negative_integer(json::Json const& value)
{
    // An unsigned value passes at once; a signed one passes only from 0 up, so -1 is refused
    // instead of turning into 2^64 - 1 when read as u64.
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

json::Json const& null_value()
{
    // Static so that optional_field can hand out a reference that outlives the call; callers test
    // this default-constructed value with is_null().
    static json::Json const instance;
    return instance;
}

// The arguments of one call, read with the bridge's invalid-args texts.
class Arguments {
public:
    // Holds a reference to the invocation and a view into its command text, so an Arguments must
    // not outlive the invocation it was built from.
    explicit Arguments(Invocation const& invocation)
        : m_invocation(invocation)
        , m_name(std::string_view(invocation.command).substr(command_prefix.size()))
    {
    }

    std::string const& window_label() const { return m_invocation.window_label; }

    Err<std::string> invalid(std::string_view key, std::string_view detail) const
    {
        // For example "invalid args `path` for command `read_file`: …"; the key named is the one
        // passed in, which for a nested option is "options".
        return Err { "invalid args `" + std::string(key) + "` for command `" + std::string(m_name) + "`: " + std::string(detail) };
    }

    Result<json::Json const*> field(std::string_view key) const
    {
        auto const& arguments = m_invocation.arguments;
        // A non-object argument record, an absent key and a key set to null all get the same
        // "missing required key" text; the pointer returned points into the call's arguments, so
        // large values are not copied.
        if (!arguments.is_object() || !arguments.contains(key) || arguments.at(std::string(key)).is_null())
            return invalid(key, "command " + std::string(m_name) + " missing required key " + std::string(key));
        return &arguments.at(std::string(key));
    }

    json::Json const& optional_field(std::string_view key) const
    {
        auto const& arguments = m_invocation.arguments;
        // Unlike field, a key present with null is returned as it is; only an absent key falls
        // back to the shared null.
        if (!arguments.is_object() || !arguments.contains(key))
            return null_value();
        return arguments.at(std::string(key));
    }

    Result<std::string> text(std::string_view key) const
    {
        auto const* value = TRY(field(key));
        if (!value->is_string())
            return invalid(key, json::invalid_type(*value, "a string"));
        return value->get<std::string>();
    }

    Result<CheckedPath> path(std::string_view key, FinalLink final_link) const
    {
        auto given = TRY(text(key));
        return check_path(given, final_link);
    }

    // A path a command changes: never reached through a link below the
    // scope folder that admits it; a final link names the link itself.
    Result<CheckedPath> changed_path(std::string_view key) const
    {
        auto given = TRY(text(key));
        return check_path_for_change(given);
    }

    // A path a command changes in place (appending, truncating, writing
    // through a handle): a final link is refused too, as changing it in
    // place would change what it points to.
    Result<CheckedPath> changed_in_place(std::string_view key) const
    {
        auto path = TRY(changed_path(key));
        struct stat info {};
        // Only an entry that exists and is a link is refused; an lstat that fails, as for a file
        // not made yet, lets the path through so that creating still works.
        if (::lstat(path.resolved.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return Err { link_refusal(path.given) };
        return path;
    }

    // The checked entry, its folder held open so that what is touched is
    // what was checked.
    Result<Location> location(std::string_view key, FinalLink final_link) const
    {
        // Checked first, then located; a failure of either is the answer, and the held folder is
        // what the later *at calls work on.
        return locate(TRY(path(key, final_link)).resolved);
    }

    Result<std::int64_t> resource_id() const
    {
        auto const* value = TRY(field("rid"));
        // The id must be a JSON integer; a fractional or string id is refused with an i64 type
        // message.
        if (!value->is_number_integer())
            return invalid("rid", json::invalid_type(*value, "i64"));
        return value->get<std::int64_t>();
    }

    Result<std::string> base64_bytes(std::string_view key) const
    {
        auto const* value = TRY(field(key));
        if (!value->is_string())
            return invalid(key, json::invalid_type(*value, "base64 text"));
        auto decoded = base64::decode(value->get_ref<std::string const&>());
        if (decoded.is_error())
            return invalid(key, decoded.error());
        return decoded.release_value();
    }

    // Bytes as the bridge carries them: an array of numbers 0 to 255.
    Result<std::string> bytes(std::string_view key) const
    {
        auto const* value = TRY(field(key));
        if (!value->is_array())
            return invalid(key, json::invalid_type(*value, "a sequence of bytes"));
        std::string bytes;
        // One byte per array item, so the item count is the final size: [72, 105] becomes the two
        // bytes "Hi".
        bytes.reserve(value->size());
        for (auto const& item : *value) {
            // Each item must be an integer from 0 to 255; a single 256 or -1 refuses the whole
            // array.
            if (!is_non_negative_integer(item) || item.get<std::uint64_t>() > 255)
                return invalid(key, json::invalid_type(item, "u8"));
            bytes.push_back(static_cast<char>(item.get<std::uint64_t>()));
        }
        return bytes;
    }

    // The `options` record, or an empty one when absent.
    Result<json::Json> options() const
    {
        auto const& value = optional_field("options");
        // Absent or null gives an empty object, so every flag and number read from it falls back
        // to its default; a present record is copied out.
        if (value.is_null())
            return json::Json::object();
        if (!value.is_object())
            return invalid("options", json::invalid_type(value, "struct options"));
        return value;
    }

    // Whether the options' `encoding` is "base64": bytes then travel as
    // base64 text, a third larger than the bytes where an array of numbers
    // is three to four times their size.
    Result<bool> base64_asked() const
    {
        auto options = TRY(this->options());
        if (!options.contains("encoding") || options.at("encoding").is_null())
            return false;
        auto const& value = options.at("encoding");
        // Any value other than "base64", such as "utf8" or true, is refused rather than ignored.
        if (!value.is_string() || value.get_ref<std::string const&>() != "base64")
            return invalid("options", "encoding: expected \"base64\", found " + json::describe_value(value));
        return true;
    }

    Result<bool> flag(json::Json const& options, std::string_view key, bool fallback) const
    {
        if (!options.contains(key) || options.at(std::string(key)).is_null())
            return fallback;
        auto const& value = options.at(std::string(key));
        if (!value.is_boolean())
            return invalid("options", json::invalid_type(value, "a boolean"));
        return value.get<bool>();
    }

    // `reported_key` is the key an error names: options values report "options", and a top-level
    // `len` is wrapped in a one-key object so that it can use this too.
    Result<std::optional<std::uint64_t>> number(json::Json const& object, std::string_view key, std::string_view reported_key) const
    {
        if (!object.is_object() || !object.contains(key) || object.at(std::string(key)).is_null())
            return std::optional<std::uint64_t> {};
        auto const& value = object.at(std::string(key));
        if (!is_non_negative_integer(value))
            return invalid(reported_key, json::invalid_type(value, "u64"));
        return std::optional<std::uint64_t> { value.get<std::uint64_t>() };
    }

private:
    Invocation const& m_invocation;
    std::string_view m_name;
};

using Answer = Result<std::string>;
using Command = Answer (*)(Arguments const&);

// The JSON text commands resolve with when they have nothing to return.
std::string const null_answer = "null";

// The default errno is read when the call is made, so it must directly follow the failed system
// call, with nothing between that could change errno.
Answer errno_answer(int error = errno)
{
    return Err { errno_text(error) };
}

Result<WriteOptions> read_write_options(Arguments const& arguments)
{
    auto options = TRY(arguments.options());
    WriteOptions write;
    // Defaults: no append, create when missing, no createNew. A regular file being replaced keeps
    // its own permission bits, so a given mode matters only where no regular file exists yet.
    write.append = TRY(arguments.flag(options, "append", false));
    write.create = TRY(arguments.flag(options, "create", true));
    write.create_new = TRY(arguments.flag(options, "createNew", false));
    if (auto mode = TRY(arguments.number(options, "mode", "options")))
        write.mode = static_cast<std::uint32_t>(*mode & 07777);
    return write;
}

Answer read_file_command(Arguments const& arguments)
{
    // Read before the path, so a bad encoding option is the error even when the path is bad too.
    bool base64 = TRY(arguments.base64_asked());
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    auto bytes = TRY(read_regular_file(at));
    // Base64 text holds nothing a JSON string must escape.
    return base64 ? "\"" + base64::encode(bytes) + "\"" : to_json_byte_array(bytes);
}

// The options' `maxBytes`: a larger file is refused rather than read.
Result<std::optional<std::uint64_t>> largest_read_asked(Arguments const& arguments)
{
    auto options = TRY(arguments.options());
    return arguments.number(options, "maxBytes", "options");
}

Answer read_text_file_command(Arguments const& arguments)
{
    // The limit is read before the path is checked; a file over it fails with EFBIG before any
    // byte is read.
    auto largest = TRY(largest_read_asked(arguments));
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    auto bytes = TRY(read_regular_file(at, largest));
    // Checked before the bytes become a JSON string, so text that is not UTF-8 is refused with the
    // offset of its first bad byte.
    TRY(check_utf8(bytes));
    return json::to_compact_text(json::Json(std::move(bytes)));
}

// Replacing a file replaces a final link itself; appending refuses one.
Result<CheckedPath> written_path(Arguments const& arguments, WriteOptions const& options)
{
    return options.append ? arguments.changed_in_place("path") : arguments.changed_path("path");
}

Answer write_file_command(Arguments const& arguments)
{
    // Options come first because `append` decides which path check applies.
    auto options = TRY(read_write_options(arguments));
    auto path = TRY(written_path(arguments, options));
    // Only the `data` form that `encoding` names is accepted: base64 text, or an array of numbers
    // 0 to 255.
    auto bytes = TRY(arguments.base64_asked()) ? TRY(arguments.base64_bytes("data")) : TRY(arguments.bytes("data"));
    // Located after the check so the write happens through the folder that was checked; append or
    // replace is chosen inside from options.append.
    TRY(write_file_atomically(TRY(locate(path.resolved)), bytes, options));
    return null_answer;
}

Answer write_text_file_command(Arguments const& arguments)
{
    auto options = TRY(read_write_options(arguments));
    auto path = TRY(written_path(arguments, options));
    // Written from the call's own copy: an exported collection is megabytes.
    auto const* data = TRY(arguments.field("data"));
    // The text is written as it is, with no UTF-8 check.
    if (!data->is_string())
        return arguments.invalid("data", json::invalid_type(*data, "a string"));
    TRY(write_file_atomically(TRY(locate(path.resolved)), data->get_ref<std::string const&>(), options));
    return null_answer;
}

// Each path of a batch call is checked before any file is touched, so one
// refused path refuses the whole call.
Result<std::vector<json::Json const*>> batch_items(Arguments const& arguments, std::string_view key)
{
    auto const* items = TRY(arguments.field(key));
    // Size is checked before any item is looked at: 600 entries answer "at most 512 entries in one
    // call, found 600".
    if (!items->is_array())
        return arguments.invalid(key, json::invalid_type(*items, "a sequence"));
    if (items->size() > largest_batch)
        return arguments.invalid(key, "at most " + std::to_string(largest_batch) + " entries in one call, found " + std::to_string(items->size()));
    std::vector<json::Json const*> result;
    for (auto const& item : *items)
        result.push_back(&item);
    return result;
}

json::Json const* string_member(json::Json const& item, char const* key)
{
    auto found = item.is_object() ? item.find(key) : item.end();
    // Null for a non-object, an absent key or a non-string value, so {"path": 5} is refused like a
    // missing path.
    return item.is_object() && found != item.end() && found->is_string() ? &*found : nullptr;
}

// One entry of a batch write: its checked path and its `data` text.
struct NamedFile {
    CheckedPath path;
    // Points into the call's arguments rather than copying the text, so a NamedFile must not
    // outlive the invocation.
    std::string const* data;
};

// The `files` of a batch write, each {path, data} with its path checked.
Result<std::vector<NamedFile>> batch_files(Arguments const& arguments)
{
    std::vector<NamedFile> files;
    // Compared by resolved path, so two given spellings that resolve to the same file count as one
    // name.
    std::set<std::string> named;
    for (auto const* file : TRY(batch_items(arguments, "files"))) {
        auto const* path = string_member(*file, "path");
        auto const* data = string_member(*file, "data");
        if (!path || !data)
            return arguments.invalid("files", json::invalid_type(*file, "struct {path, data} of two strings"));
        auto checked = TRY(check_path_for_change(path->get_ref<std::string const&>()));
        // Two writes of one file side by side would leave either text.
        if (!named.insert(checked.resolved).second)
            return arguments.invalid("files", "names " + checked.given + " more than once");
        files.push_back({ std::move(checked), &data->get_ref<std::string const&>() });
    }
    return files;
}

Answer write_text_files_command(Arguments const& arguments)
{
    std::vector<BatchedWrite> batch;
    // The resolved text is moved out of the checked path; the bytes stay a view of the call's
    // `data` string.
    for (auto& file : TRY(batch_files(arguments)))
        batch.push_back({ std::move(file.path.resolved), *file.data });
    auto answer = json::Json::array();
    // One item per file in the order given: null for a write that succeeded, else its error text,
    // as [null, "EACCES: Permission denied"].
    for (auto& result : write_files_atomically(batch))
        answer.push_back(result.is_ok() ? json::Json() : json::Json(result.release_error()));
    return json::to_compact_text(answer);
}

// The `paths` of a batch call, each checked and resolved.
Result<std::vector<std::string>> batch_paths(Arguments const& arguments, FinalLink final_link)
{
    std::vector<std::string> resolved;
    for (auto const* path : TRY(batch_items(arguments, "paths"))) {
        // A non-string path, or one that fails its check, refuses the whole call; only failures of
        // the file operations themselves are answered per entry.
        if (!path->is_string())
            return arguments.invalid("paths", json::invalid_type(*path, "a string"));
        resolved.push_back(TRY(check_path(path->get_ref<std::string const&>(), final_link)).resolved);
    }
    return resolved;
}

Answer read_text_files_command(Arguments const& arguments)
{
    auto largest = TRY(largest_read_asked(arguments));
    auto resolved = TRY(batch_paths(arguments, FinalLink::Follow));
    auto answer = json::Json::array();
    for (auto& content : read_regular_files(resolved, largest)) {
        if (content.is_ok()) {
            // A file that is not UTF-8 fails only its own entry, with the text read_text_file
            // would give.
            if (auto utf8 = check_utf8(content.value()); utf8.is_error()) {
                answer.push_back({ { "error", utf8.release_error() } });
                continue;
            }
            answer.push_back({ { "text", content.release_value() } });
        } else {
            answer.push_back({ { "error", content.release_error() } });
        }
    }
    return json::to_compact_text(answer);
}

// Each file's bytes as base64 text: {"bytes"} or {"error"} with the text
// read_file would fail with.
Answer read_files_command(Arguments const& arguments)
{
    auto resolved = TRY(batch_paths(arguments, FinalLink::Follow));
    auto answer = json::Json::array();
    for (auto& content : read_regular_files(resolved)) {
        if (content.is_ok())
            answer.push_back({ { "bytes", base64::encode(content.value()) } });
        else
            answer.push_back({ { "error", content.release_error() } });
    }
    return json::to_compact_text(answer);
}

// write_text_files for bytes: each file's `data` is base64 text. With the
// option `createFolders`, the missing folders of each file are made first.
Answer write_files_command(Arguments const& arguments)
{
    auto options = TRY(arguments.options());
    bool create_folders = TRY(arguments.flag(options, "createFolders", false));
    std::vector<std::string> decoded;
    std::vector<std::string> resolved;
    for (auto& file : TRY(batch_files(arguments))) {
        // Every file is decoded before any folder is made, so one bad base64 text refuses the
        // whole call with nothing written.
        auto bytes = base64::decode(*file.data);
        if (bytes.is_error())
            return arguments.invalid("files", file.path.given + ": " + bytes.release_error());
        decoded.push_back(bytes.release_value());
        resolved.push_back(std::move(file.path.resolved));
    }
    // Folder of a resolved path; the max keeps "/" for a file at the top: "/a" has its slash at 0
    // and gives "/", "/x/y.txt" gives "/x".
    auto folder_of = [](std::string const& path) { return path.substr(0, std::max<size_t>(1, path.rfind('/'))); };
    // A folder that cannot be made fails the files in it alone.
    std::map<std::string, std::string> unmade;
    if (create_folders) {
        // A set, so a folder shared by several files is made once, with 0777 narrowed by the
        // process umask as mkdir does.
        std::set<std::string> folders;
        for (auto const& path : resolved)
            folders.insert(folder_of(path));
        for (auto const& folder : folders) {
            if (auto made = make_directories(folder, 0777); made.is_error())
                unmade.emplace(folder, made.release_error());
        }
    }
    std::vector<BatchedWrite> batch;
    // Maps each batch position back to its index among the files, since the batch leaves out files
    // whose folder could not be made.
    std::vector<size_t> written;
    std::vector<std::optional<std::string>> errors(resolved.size());
    for (size_t index = 0; index < resolved.size(); ++index) {
        auto folder = unmade.find(folder_of(resolved[index]));
        // Such a file takes its folder's error and is never written.
        if (folder != unmade.end()) {
            errors[index] = folder->second;
            continue;
        }
        written.push_back(index);
        batch.push_back({ resolved[index], decoded[index] });
    }
    auto results = write_files_atomically(batch);
    // Worked example: three files, the second in an unmade folder; written is [0, 2], so
    // results[1] belongs to the third file and goes to errors[2].
    for (size_t at = 0; at < written.size(); ++at) {
        if (results[at].is_error())
            errors[written[at]] = results[at].release_error();
    }
    auto answer = json::Json::array();
    for (auto& error : errors)
        answer.push_back(error ? json::Json(std::move(*error)) : json::Json());
    return json::to_compact_text(answer);
}

Answer read_dir_command(Arguments const& arguments)
{
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    // Entries come sorted by name, each with the kind of the entry itself, so a link to a folder
    // reads as a symlink.
    return json::to_compact_text(directory_answer(TRY(list_directory(at))));
}

Answer mkdir_command(Arguments const& arguments)
{
    auto options = TRY(arguments.options());
    // Read before the path, since recursion decides which check the path gets.
    bool recursive = TRY(arguments.flag(options, "recursive", false));
    // A final link is an entry that exists; made recursively, it would be a
    // folder to write into through the link.
    auto path = recursive ? TRY(arguments.changed_in_place("path")) : TRY(arguments.changed_path("path"));
    auto mode = TRY(arguments.number(options, "mode", "options")).value_or(0777);
    if (recursive)
        TRY(make_directories(path.resolved, static_cast<std::uint32_t>(mode & 07777)));
    else
        TRY(make_directory(TRY(locate(path.resolved)), static_cast<std::uint32_t>(mode & 07777)));
    return null_answer;
}

Answer remove_command(Arguments const& arguments)
{
    // changed_path keeps a final link, so removing a link removes the link and never what it
    // names; the path is checked before options are read.
    auto at = TRY(locate(TRY(arguments.changed_path("path")).resolved));
    auto options = TRY(arguments.options());
    bool recursive = TRY(arguments.flag(options, "recursive", false));
    TRY(remove_entry(at, recursive));
    return null_answer;
}

Answer rename_command(Arguments const& arguments)
{
    // Both ends are checked and both located before anything moves, so a bad new path leaves the
    // old one untouched.
    auto from = TRY(arguments.changed_path("oldPath"));
    auto to = TRY(arguments.changed_path("newPath"));
    TRY(rename_entry(TRY(locate(from.resolved)), TRY(locate(to.resolved))));
    return null_answer;
}

Answer copy_file_command(Arguments const& arguments)
{
    // The source follows links, as only its content is read; the target keeps a final link, which
    // the copy then replaces.
    auto from = TRY(arguments.path("fromPath", FinalLink::Follow));
    auto to = TRY(arguments.changed_path("toPath"));
    TRY(copy_file_atomically(TRY(locate(from.resolved)), TRY(locate(to.resolved))));
    return null_answer;
}

Answer exists_command(Arguments const& arguments)
{
    auto path = TRY(arguments.path("path", FinalLink::Follow));
    // A missing entry answers false; any other failure, such as a permission error, rejects the
    // call.
    bool found = TRY(entry_exists(path.resolved));
    return std::string(found ? "true" : "false");
}

Answer stat_command(Arguments const& arguments)
{
    // stat follows a final link during the check and lstat keeps it; file_status itself never
    // follows, so the difference lies wholly in how the path is resolved.
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    return json::to_compact_text(file_info_answer(TRY(file_status(at))));
}

Answer lstat_command(Arguments const& arguments)
{
    auto at = TRY(arguments.location("path", FinalLink::Keep));
    return json::to_compact_text(file_info_answer(TRY(file_status(at))));
}

// What lstat answers for each path, in order: {"info"} or {"error"} with
// the text lstat would fail with.
Answer lstat_paths_command(Arguments const& arguments)
{
    // A failure of locate or statx becomes that path's {"error"}; a path refused by the check
    // refuses the whole call instead.
    auto info_of = [](std::string const& path) -> Result<json::OrderedJson> { return file_info_answer(TRY(file_status(TRY(locate(path))))); };
    auto answer = json::OrderedJson::array();
    for (auto const& path : TRY(batch_paths(arguments, FinalLink::Keep))) {
        auto info = info_of(path);
        json::OrderedJson entry;
        if (info.is_ok())
            entry["info"] = info.release_value();
        else
            entry["error"] = info.release_error();
        answer.push_back(std::move(entry));
    }
    return json::to_compact_text(answer);
}

Answer readlink_command(Arguments const& arguments)
{
    // The final link is kept so that the located entry is the link whose text is read.
    auto at = TRY(arguments.location("path", FinalLink::Keep));
    return json::to_compact_text(json::Json(TRY(read_link(at))));
}

Answer size_command(Arguments const& arguments)
{
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    // Answered as a bare JSON number: the file's size, or the sum over regular files below a
    // folder, links not followed.
    return std::to_string(TRY(total_size(at)));
}

Answer truncate_command(Arguments const& arguments)
{
    auto path = TRY(arguments.changed_in_place("path"));
    // `len` is optional: absent or null leaves the length empty, so the file is cut to 0 bytes; a
    // given value is wrapped as {"len": value} so errors name `len`.
    auto length = TRY(arguments.number(arguments.optional_field("len").is_null() ? json::Json::object() : json::Json { { "len", arguments.optional_field("len") } }, "len", "len"));
    TRY(truncate_file(TRY(locate(path.resolved)), length.value_or(0)));
    return null_answer;
}

Answer open_command(Arguments const& arguments)
{
    auto given = TRY(arguments.options());
    OpenOptions options;
    // Worked cases: {} opens for reading; {"write": true} alone opens write-only, as read then
    // defaults to false; {"append": true, "read": true} opens for both.
    options.write = TRY(arguments.flag(given, "write", false));
    options.append = TRY(arguments.flag(given, "append", false));
    // Reading is what an open without any access option means.
    options.read = TRY(arguments.flag(given, "read", !options.write && !options.append));
    options.truncate = TRY(arguments.flag(given, "truncate", false));
    options.create = TRY(arguments.flag(given, "create", false));
    options.create_new = TRY(arguments.flag(given, "createNew", false));
    // Mode defaults to 0666, cut to its low 12 bits; it only matters when the open creates the
    // file.
    options.mode = static_cast<std::uint32_t>(TRY(arguments.number(given, "mode", "options")).value_or(0666) & 07777);
    if (!options.read && !options.write && !options.append)
        return arguments.invalid("options", "at least one of read, write and append must be true");
    bool changes = options.write || options.append;
    // Opening to change refuses a final link; reading alone follows one.
    auto path = changes ? TRY(arguments.changed_in_place("path")) : TRY(arguments.path("path", FinalLink::Follow));
    auto fd = TRY(open_file(TRY(locate(path.resolved)), options));
    // The handle belongs to this window, and the id it is added under is the answer, sent as a
    // bare number.
    return std::to_string(add_handle(std::make_shared<Handle>(Handle::Kind::File, fd, arguments.window_label())));
}

Answer create_command(Arguments const& arguments)
{
    auto path = TRY(arguments.changed_in_place("path"));
    // Opens write-only, emptying an existing file and making a missing one.
    auto fd = TRY(open_file(TRY(locate(path.resolved)), { .write = true, .truncate = true, .create = true }));
    return std::to_string(add_handle(std::make_shared<Handle>(Handle::Kind::File, fd, arguments.window_label())));
}

Answer read_command(Arguments const& arguments)
{
    // Looked up under this window's label and the File kind, so a line reader's id is not the one
    // asked for here.
    auto handle = TRY(find_handle(arguments.window_label(), TRY(arguments.resource_id()), Handle::Kind::File));
    auto length = TRY(arguments.number(json::Json { { "len", *TRY(arguments.field("len")) } }, "len", "len")).value_or(0);
    // The buffer is the asked length capped at 64 MiB: asking for 100 MiB reads into a 64 MiB
    // buffer.
    std::string bytes(std::min(length, largest_read), '\0');
    // Held through the read so calls on one handle do not interleave at its shared file position.
    std::lock_guard lock(handle->mutex);
    while (true) {
        // One read only: fewer bytes than asked is a normal answer, and a read at the end answers
        // an empty array.
        auto count = ::read(handle->fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno_answer();
        bytes.resize(static_cast<size_t>(count));
        return to_json_byte_array(bytes);
    }
}

Answer write_command(Arguments const& arguments)
{
    auto handle = TRY(find_handle(arguments.window_label(), TRY(arguments.resource_id()), Handle::Kind::File));
    auto bytes = TRY(arguments.bytes("data"));
    // Held across the whole loop so another write on the handle cannot land between the parts of
    // this one.
    std::lock_guard lock(handle->mutex);
    size_t done = 0;
    while (done < bytes.size()) {
        auto count = ::write(handle->fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno_answer();
        done += static_cast<size_t>(count);
    }
    // On success this is always the whole length, as each short write is continued from where it
    // stopped.
    return std::to_string(done);
}

Answer seek_command(Arguments const& arguments)
{
    auto handle = TRY(find_handle(arguments.window_label(), TRY(arguments.resource_id()), Handle::Kind::File));
    auto const* offset = TRY(arguments.field("offset"));
    if (!offset->is_number_integer())
        return arguments.invalid("offset", json::invalid_type(*offset, "i64"));
    auto const* whence = TRY(arguments.field("whence"));
    // `whence` indexes this table: 0 start, 1 current, 2 end; offset -10 with whence 2 moves to
    // ten bytes before the end.
    int const origins[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    if (!is_non_negative_integer(*whence) || whence->get<std::uint64_t>() > 2)
        return arguments.invalid("whence", "expected 0 (start), 1 (current) or 2 (end), found " + json::describe_value(*whence));
    std::lock_guard lock(handle->mutex);
    auto position = ::lseek(handle->fd, offset->get<std::int64_t>(), origins[whence->get<std::uint64_t>()]);
    if (position < 0)
        return errno_answer();
    return std::to_string(position);
}

Answer fstat_command(Arguments const& arguments)
{
    auto handle = TRY(find_handle(arguments.window_label(), TRY(arguments.resource_id()), Handle::Kind::File));
    // statx on the open descriptor itself, so a file renamed since it was opened still answers.
    return json::to_compact_text(file_info_answer(TRY(file_status_of_descriptor(handle->fd))));
}

Answer ftruncate_command(Arguments const& arguments)
{
    auto handle = TRY(find_handle(arguments.window_label(), TRY(arguments.resource_id()), Handle::Kind::File));
    auto const& len = arguments.optional_field("len");
    auto length = TRY(arguments.number(len.is_null() ? json::Json::object() : json::Json { { "len", len } }, "len", "len")).value_or(0);
    std::lock_guard lock(handle->mutex);
    if (::ftruncate(handle->fd, static_cast<off_t>(length)) != 0)
        return errno_answer();
    return null_answer;
}

Answer read_text_file_lines_command(Arguments const& arguments)
{
    // The path follows a final link; the file is opened now and stays open until its last line is
    // read or the page goes.
    auto at = TRY(arguments.location("path", FinalLink::Follow));
    auto opened = open_regular_file_for_reading(at);
    if (opened.is_error())
        return Err { opened.release_error().text };
    auto fd = opened.release_value();
    // Kept as a Lines handle, the kind read_text_file_lines_next looks for.
    return std::to_string(add_handle(std::make_shared<Handle>(Handle::Kind::Lines, fd, arguments.window_label())));
}

json::OrderedJson line_answer(json::Json line, bool done)
{
    json::OrderedJson answer;
    answer["line"] = std::move(line);
    answer["done"] = done;
    return answer;
}

// The next line without its line break ("\n" or "\r\n"); after the last one
// the reader answers done and is released.
Answer read_text_file_lines_next_command(Arguments const& arguments)
{
    auto id = TRY(arguments.resource_id());
    auto handle = TRY(find_handle(arguments.window_label(), id, Handle::Kind::Lines));
    std::lock_guard lock(handle->mutex);
    // The buffer lives in the handle: bytes read past the last answered line wait there for the
    // next call.
    auto& buffer = handle->buffer;
    // Where the search for "\n" starts, so bytes already searched are not searched again after
    // each refill.
    size_t searched = 0;
    while (true) {
        auto newline = buffer.find('\n', searched);
        // A line is answered at a newline, or at the end with bytes left over, so a last line
        // without a break still counts.
        if (newline != std::string::npos || (handle->at_end && !buffer.empty())) {
            auto end = newline == std::string::npos ? buffer.size() : newline;
            std::string line = buffer.substr(0, end);
            // Removed before the UTF-8 check, so a bad line fails this call and the next call goes
            // on after it.
            buffer.erase(0, newline == std::string::npos ? end : end + 1);
            if (line.ends_with('\r'))
                line.pop_back();
            TRY(check_utf8(line));
            return json::to_compact_text(line_answer(std::move(line), false));
        }
        // Worked example: "a\r\nb" answers "a", then "b", then {"line": null, "done": true} and
        // releases the handle; a file ending in "\n" adds no empty line, and an empty file answers
        // done at once.
        if (handle->at_end) {
            release_handle(arguments.window_label(), id);
            return json::to_compact_text(line_answer(nullptr, true));
        }
        searched = buffer.size();
        std::string chunk(line_chunk_size, '\0');
        auto count = ::read(handle->fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno_answer();
        // A read of 0 bytes marks the end; the loop then answers what is left, or done.
        if (count == 0)
            handle->at_end = true;
        buffer.append(chunk.data(), static_cast<size_t>(count));
    }
}

Answer watch_command(Arguments const& arguments)
{
    auto const* paths_value = TRY(arguments.field("paths"));
    std::vector<std::string> given;
    // One path or a non-empty array of paths; an empty array is refused.
    if (paths_value->is_string()) {
        given.push_back(paths_value->get<std::string>());
    } else if (paths_value->is_array() && !paths_value->empty()) {
        for (auto const& item : *paths_value) {
            if (!item.is_string())
                return arguments.invalid("paths", json::invalid_type(item, "a string"));
            given.push_back(item.get<std::string>());
        }
    } else {
        return arguments.invalid("paths", json::invalid_type(*paths_value, "a path or a non-empty sequence of paths"));
    }
    WatchRequest request;
    // Every path is checked, links followed, before the watch starts; one refused path refuses the
    // call.
    for (auto const& path : given)
        request.paths.push_back(TRY(check_path(path, FinalLink::Follow)));
    auto options = TRY(arguments.options());
    request.recursion = TRY(arguments.flag(options, "recursive", false)) ? Recursion::Yes : Recursion::No;
    request.delay_ms = TRY(arguments.number(options, "delayMs", "options")).value_or(0);
    request.window_label = arguments.window_label();
    // Passed as given; null when the call has no `onEvent`.
    request.channel = arguments.optional_field("onEvent");
    // The watch starts under a fresh id from next_resource_id, and that id is the answer.
    return std::to_string(TRY(start_watch(std::move(request), next_resource_id())));
}

Answer unwatch_command(Arguments const& arguments)
{
    auto id = TRY(arguments.resource_id());
    // Looked up under this window's label; an id not found answers "unknown watch id 7" for id 7.
    if (!stop_watch(arguments.window_label(), id))
        return Err { "unknown watch id " + std::to_string(id) };
    return null_answer;
}

struct Entry {
    char const* name;
    Command command;
};

// The service's commands under their "plugin:fs|" keys.
constexpr Entry commands[] = {
    { "copy_file", copy_file_command },
    { "create", create_command },
    { "exists", exists_command },
    { "fstat", fstat_command },
    { "ftruncate", ftruncate_command },
    { "lstat", lstat_command },
    { "lstat_paths", lstat_paths_command },
    { "mkdir", mkdir_command },
    { "open", open_command },
    { "read", read_command },
    { "read_dir", read_dir_command },
    { "read_file", read_file_command },
    { "read_text_file", read_text_file_command },
    { "read_text_file_lines", read_text_file_lines_command },
    { "read_text_file_lines_next", read_text_file_lines_next_command },
    { "read_files", read_files_command },
    { "read_text_files", read_text_files_command },
    { "readlink", readlink_command },
    { "remove", remove_command },
    { "rename", rename_command },
    { "seek", seek_command },
    { "size", size_command },
    { "stat", stat_command },
    { "truncate", truncate_command },
    { "unwatch", unwatch_command },
    { "watch", watch_command },
    { "write", write_command },
    { "write_file", write_file_command },
    { "write_text_file", write_text_file_command },
    { "write_files", write_files_command },
    { "write_text_files", write_text_files_command },
};

void run(Command command, Invocation const& invocation)
{
    Arguments arguments(invocation);
    // A call carrying raw bytes instead of a JSON object is refused before the command runs.
    if (invocation.has_bytes_payload) {
        invocation.reply(Reply::reject("invalid args for command `" + invocation.command.substr(command_prefix.size()) + "`: the call carried raw bytes; arguments must be a JSON object"));
        return;
    }
    auto answer = command(arguments);
    // The answer is already JSON text and is resolved as it is; an error text is rejected as it
    // is.
    invocation.reply(answer.is_ok() ? Reply::resolve(answer.release_value()) : Reply::reject(answer.error()));
}

}

void register_fs_service(FsServiceOptions options)
{
    // Set before any command is registered, so no call can be checked before the scope is known.
    set_scope_options(options);
    // Done before registration, so no command's write can have a temporary file in progress yet.
    remove_abandoned_temporary_files();
    for (auto const& entry : commands) {
        register_command(std::string(command_prefix) + entry.name, [command = entry.command](Invocation invocation) {
            // Every command touches the disk, so none runs on the calling thread.
            tasks::spawn_blocking([command, invocation = std::move(invocation)] { run(command, invocation); });
        });
    }
    add_page_gone_handler(fs_page_gone);
}

Result<int, OpenRefusal> open_file_in_scope(std::string const& path)
{
    // Each refusal carries a reason and an errno; Forbidden carries 0.
    auto refuse = [](OpenRefusal::Reason reason, int error = 0) { return Err { OpenRefusal { reason, error } }; };
    // A NUL byte would cut the path short at the system calls, so such a path is NotFound with
    // EINVAL.
    if (path.find('\0') != std::string::npos)
        return refuse(OpenRefusal::Reason::NotFound, EINVAL);
    if (!path.starts_with("/"))
        return refuse(OpenRefusal::Reason::Forbidden);
    // Resolved with links followed before the scope test, so a link is judged by where it leads; a
    // failed resolve is reported as ELOOP.
    auto resolved = resolve_existing_part(path, FinalLink::Follow);
    if (resolved.is_error())
        return refuse(OpenRefusal::Reason::NotFound, ELOOP);
    if (!is_in_scope(resolved.value()))
        return refuse(OpenRefusal::Reason::Forbidden);
    auto at = locate_entry(resolved.value());
    if (at.is_error())
        return refuse(OpenRefusal::Reason::NotFound, at.error().code);
    struct stat info {};
    // Separates a missing entry (NotFound) from one that exists but cannot be opened as a regular
    // file (Unreadable).
    if (::fstatat(at.value().folder.get(), at.value().name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(OpenRefusal::Reason::NotFound, errno);
    auto opened = open_regular_file_for_reading(at.value());
    if (opened.is_error())
        return refuse(OpenRefusal::Reason::Unreadable, opened.error().code);
    return opened.release_value();
}

void admit_path(std::filesystem::path const& path, Recursion recursion)
{
    auto text = path.string();
    // A path that cannot be checked is ignored, with no error.
    if (text.find('\0') != std::string::npos || !text.starts_with("/"))
        return;
    // Admitted in the same resolved form that checks compare against.
    auto resolved = resolve_existing_part(text, FinalLink::Follow);
    if (resolved.is_error())
        return;
    admit_resolved_path(resolved.value(), recursion);
    // A picked file that is a link: a write replaces the link itself, which
    // is where it was picked.
    auto itself = resolve_existing_part(text, FinalLink::Keep);
    struct stat info {};
    // Worked case: a picked "/p/cfg" that links to "/q/cfg" admits "/q/cfg" and also "/p/cfg"
    // alone, unless the link leads to a folder.
    if (itself.is_ok() && itself.value() != resolved.value() && ::lstat(itself.value().c_str(), &info) == 0 && S_ISLNK(info.st_mode)
        && !(::stat(itself.value().c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        admit_resolved_path(itself.value(), Recursion::No);
}

void fs_page_gone(std::string const& window_label)
{
    // Both are keyed by the window label, so other pages' watches and handles stay.
    stop_watches_of(window_label);
    release_handles_of(window_label);
}

bool close_fs_resource(std::string const& window_label, std::int64_t resource_id)
{
    return release_handle(window_label, resource_id);
}

void stop_all_watches()
{
    // Stops the watches of every window, not just one.
    stop_every_watch();
}

}
