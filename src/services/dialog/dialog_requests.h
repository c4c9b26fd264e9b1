#pragma once

#include "services/fs/fs_service.h"
#include "support/json/json.h"
#include "support/result.h"

#include <optional>
#include <string>
#include <vector>

// The records of the dialog commands, read from a page's arguments, and the
// answers made of what the user picked.
namespace korvane::services::dialog {

// {"name": "Collections", "extensions": ["json", "korvane.json"]}; "*" matches any file.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

enum class Selection {
    One,
    Many,
};

enum class PickKind {
    Files,
    Folders,
};

// `plugin:dialog|open` {"options": {title?, filters?, defaultPath?, multiple?, directory?, recursive?}}
struct OpenRequest {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
    Selection selection = Selection::One;
    PickKind kind = PickKind::Files;
    // How much of a picked folder the file-system scope admits.
    fs::Recursion recursion = fs::Recursion::No;
};

// `plugin:dialog|save` {"options": {title?, filters?, defaultPath?}}
struct SaveRequest {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
};

enum class MessageCommand {
    Message,
    Ask,
    Confirm,
};

enum class MessageKind {
    Info,
    Warning,
    Error,
};

// `plugin:dialog|message`, `ask`, `confirm` {message, title?, kind?, okLabel?, cancelLabel?}
struct MessageRequest {
    std::string message;
    std::optional<std::string> title;
    MessageKind kind = MessageKind::Info;
    std::string ok_label;
    // A plain message box has no second button unless the page names one.
    std::optional<std::string> cancel_label;
};

// Failures read "invalid args `<key>` for command `<name>`: <detail>".
Result<OpenRequest> read_open_request(json::Json const& arguments);
Result<SaveRequest> read_save_request(json::Json const& arguments);
Result<MessageRequest> read_message_request(json::Json const& arguments, MessageCommand command);

// Absolute paths, in the order the user picked them.
using PickedPaths = std::vector<std::string>;

// null when nothing was picked; one path as text, or every path as a list
// when the request allowed several.
std::string to_open_answer(OpenRequest const& request, PickedPaths const& picked);
std::string to_save_answer(std::optional<std::string> const& picked);

}
