#pragma once

#include "host/desktop/webkit.h"

namespace korvane::host::desktop::script_dialogs {

// Answers a page's window.alert and window.confirm with native dialogs over
// `parent`. Returns false for the kinds WebKit should show itself (prompt,
// leave-page).
//
// alert: the box is shown and the page's call returns at once.
// confirm: the page's call waits until the user answers; OK is true, any
// other way of closing the dialog false.
bool show(GtkWindow* parent, WebKitScriptDialog* dialog);

}
