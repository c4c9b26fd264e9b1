#pragma once

#include "services/dialog/dialog_front_end.h"

#include <memory>

// The native open, save and message dialogs of the page:
//
//   plugin:dialog|open    {"options": {title?, filters?: [{name, extensions}], defaultPath?,
//                          multiple?, directory?, recursive?}}
//                         -> null | "path" | ["path", …] (a list when `multiple`)
//   plugin:dialog|save    {"options": {title?, filters?, defaultPath?}} -> null | "path"
//   plugin:dialog|message {message, title?, kind?: "info"|"warning"|"error", okLabel?, cancelLabel?}
//   plugin:dialog|ask     (the same; buttons "Yes" and "No" unless labelled)
//   plugin:dialog|confirm (the same; buttons "OK" and "Cancel" unless labelled)
//                         -> true when the user chose OK (or Yes), false otherwise
//
// Every path the user picks is admitted to the file-system scope for the
// rest of the run (folders with everything below them when `recursive`).
// The dialogs themselves are shown by `front_end`: GTK's in the desktop
// host, the test transport's queue of answers under `korvane --serve`.
namespace korvane::services::dialog {

void register_dialog_service(std::shared_ptr<DialogFrontEnd> front_end);

}
