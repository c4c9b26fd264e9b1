/*
 * Turns the page's JSON arguments for the open, save and message dialog commands into checked
 * request records, and turns what the user picked back into JSON answer text. The small readers
 * treat an absent or null member as unset and return errors that each public reader wraps with
 * invalid, so a failure names the command and the key. Open and save share the reading of title,
 * defaultPath and filters through CommonOptions; the three message commands differ only in their
 * default button labels.
 */
#include "services/dialog/dialog_requests.h"

#include "support/json/record_reader.h"

#include <string_view>

namespace korvane::services::dialog {

namespace {

using json::Json;

// For example invalid("save", "options", "missing field `name`") gives "invalid args `options` for
// command `save`: missing field `name`".
Err<std::string> invalid(std::string_view command, std::string_view key, std::string_view detail)
{
    return Err { "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail) };
}

// A member of `object` that is absent or null reads as nothing.
Json const* member(Json const& object, std::string_view key)
{
    // A value that is not an object yields nothing rather than an error, so callers that need an
    // object check for one themselves.
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Absent or null gives an empty optional; a present value that is not a string fails through TRY
// with read_string's error.
Result<std::optional<std::string>> optional_text(Json const& object, std::string_view key)
{
    auto const* value = member(object, key);
    if (!value)
        return std::optional<std::string> {};
    auto text = TRY(json::read_string(*value));
    return std::optional<std::string> { std::move(text) };
}

// Absent or null reads as false, so each open flag is off unless the page sets it.
Result<bool> optional_flag(Json const& object, std::string_view key)
{
    auto const* value = member(object, key);
    if (!value)
        return false;
    return json::read_bool(*value);
}

// The name is required; extensions may be left out, and then the filter keeps an empty list.
Result<FileFilter> read_filter(Json const& value)
{
    if (!value.is_object())
        return Err { json::invalid_type(value, "struct DialogFilter") };
    auto const* name = member(value, "name");
    if (!name)
        return Err { std::string("missing field `name`") };
    FileFilter filter { TRY(json::read_string(*name)), {} };
    if (auto const* extensions = member(value, "extensions")) {
        filter.extensions = TRY(json::read_sequence<std::string>(*extensions, [](Json const& item) -> Result<std::string> {
            auto extension = TRY(json::read_string(item));
            // ".json" and "json" name the same files.
            if (extension.starts_with('.'))
                extension.erase(0, 1);
            return extension;
        }));
    }
    return filter;
}

// The dialog options sit under "options"; a page that leaves them out gets
// the defaults.
Result<Json> options_of(Json const& arguments, std::string_view command)
{
    // Absent or null options become an empty object, so every option takes its default.
    auto const* options = member(arguments, "options");
    if (!options)
        return Json::object();
    if (!options->is_object())
        return invalid(command, "options", json::invalid_type(*options, "struct DialogOptions"));
    return *options;
}

struct CommonOptions {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
};

// Members are read in turn and the first failure returns at once, leaving `common` partly filled;
// both callers then discard it.
Status<> read_common(Json const& options, CommonOptions& common)
{
    common.title = TRY(optional_text(options, "title"));
    common.default_path = TRY(optional_text(options, "defaultPath"));
    if (auto const* filters = member(options, "filters"))
        common.filters = TRY(json::read_sequence<FileFilter>(*filters, read_filter));
    return Empty {};
}

}

Result<OpenRequest> read_open_request(Json const& arguments)
{
    // Read outside the lambda because options_of already wraps its own error, and wrapping it
    // again would repeat the prefix.
    auto options = TRY(options_of(arguments, "open"));
    // The lambda gathers every TRY into one Result so that any failure, from the title to a flag,
    // is wrapped once below under the key "options"; {"options": {"multiple": "yes"}} is rejected
    // as invalid args `options` for command `open` followed by read_bool's error.
    auto read = [&]() -> Result<OpenRequest> {
        CommonOptions common;
        TRY(read_common(options, common));
        OpenRequest request;
        request.title = std::move(common.title);
        request.filters = std::move(common.filters);
        request.default_path = std::move(common.default_path);
        request.selection = TRY(optional_flag(options, "multiple")) ? Selection::Many : Selection::One;
        request.kind = TRY(optional_flag(options, "directory")) ? PickKind::Folders : PickKind::Files;
        // The recursion is carried to the dialog service, which uses it when admitting the picked
        // paths to the file-system scope.
        request.recursion = TRY(optional_flag(options, "recursive")) ? fs::Recursion::Yes : fs::Recursion::No;
        return request;
    };
    auto request = read();
    if (request.is_error())
        return invalid("open", "options", request.error());
    return request;
}

Result<SaveRequest> read_save_request(Json const& arguments)
{
    auto options = TRY(options_of(arguments, "save"));
    CommonOptions common;
    auto status = read_common(options, common);
    if (status.is_error())
        return invalid("save", "options", status.error());
    return SaveRequest { std::move(common.title), std::move(common.filters), std::move(common.default_path) };
}

Result<MessageRequest> read_message_request(Json const& arguments, MessageCommand command)
{
    // The name appears only in error text: "message", "ask" or "confirm".
    std::string_view name = command == MessageCommand::Message ? "message" : command == MessageCommand::Ask ? "ask" : "confirm";
    MessageRequest request;
    auto const* message = member(arguments, "message");
    // Unlike the open and save readers, each key here fails under its own name, so a missing
    // message is reported under `message`.
    if (!message)
        return invalid(name, "message", "command " + std::string(name) + " missing required key message");
    if (!message->is_string())
        return invalid(name, "message", json::invalid_type(*message, "a string"));
    request.message = message->get<std::string>();

    auto title = optional_text(arguments, "title");
    if (title.is_error())
        return invalid(name, "title", title.error());
    request.title = title.release_value();

    // Kind defaults to Info; any text other than the three names is rejected rather than ignored.
    if (auto const* kind = member(arguments, "kind")) {
        if (!kind->is_string())
            return invalid(name, "kind", json::invalid_type(*kind, "a string"));
        auto const& text = kind->get_ref<std::string const&>();
        if (text == "info")
            request.kind = MessageKind::Info;
        else if (text == "warning")
            request.kind = MessageKind::Warning;
        else if (text == "error")
            request.kind = MessageKind::Error;
        else
            return invalid(name, "kind", "unknown variant `" + text + "`, expected one of `info`, `warning`, `error`");
    }

    auto ok_label = optional_text(arguments, "okLabel");
    if (ok_label.is_error())
        return invalid(name, "okLabel", ok_label.error());
    auto cancel_label = optional_text(arguments, "cancelLabel");
    if (cancel_label.is_error())
        return invalid(name, "cancelLabel", cancel_label.error());

    // Labels the page gives win; otherwise Ask gets Yes and No and Confirm gets OK and Cancel,
    // while a plain Message gets OK and keeps a cancel label only when the page named one.
    switch (command) {
    case MessageCommand::Message:
        request.ok_label = ok_label.value().value_or("OK");
        request.cancel_label = cancel_label.value();
        break;
    case MessageCommand::Ask:
        request.ok_label = ok_label.value().value_or("Yes");
        request.cancel_label = cancel_label.value().value_or("No");
        break;
    case MessageCommand::Confirm:
        request.ok_label = ok_label.value().value_or("OK");
        request.cancel_label = cancel_label.value().value_or("Cancel");
        break;
    }
    return request;
}

std::string to_open_answer(OpenRequest const& request, PickedPaths const& picked)
{
    // An empty pick, as from a cancelled dialog, answers null whatever the selection.
    if (picked.empty())
        return "null";
    // With Many the answer is a list even for one path; with One only the first path is sent, so
    // ["/a"] answers "/a" as a JSON string.
    if (request.selection == Selection::Many)
        return json::to_compact_text(Json(picked));
    return json::to_compact_text(Json(picked.front()));
}

std::string to_save_answer(std::optional<std::string> const& picked)
{
    // A cancelled save answers null; a chosen path answers as a JSON string.
    return picked ? json::to_compact_text(Json(*picked)) : std::string("null");
}

}
