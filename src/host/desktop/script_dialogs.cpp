/*
 * Answers a page's alert and confirm calls with modal GTK message boxes and returns false for
 * every other kind, which WebKit then shows itself. An alert box destroys itself on any response
 * and keeps no hold on the WebKit dialog. A confirm box holds a reference to the dialog until its
 * signal connection goes away, then records the answer and closes both.
 */
#include "host/desktop/script_dialogs.h"

namespace korvane::host::desktop::script_dialogs {

namespace {

// GtkAlertDialog arrives with GTK 4.10; Debian 12 ships 4.8.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GtkWidget* message_box(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, char const* text)
{
    // The "%s" format keeps percent signs in the page's text from being read as directives; a null
    // message shows as empty text.
    auto* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons, "%s", text ? text : "");
    // With no parent window the box is titled Korvane.
    gtk_window_set_title(GTK_WINDOW(box), parent ? gtk_window_get_title(parent) : "Korvane");
    return box;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void on_alert_response(GtkDialog* box, int, gpointer)
{
    gtk_window_destroy(GTK_WINDOW(box));
}

// The script dialog is kept until the user answers; WebKit holds the page's
// confirm() call until it is closed.
void on_confirm_response(WebKitScriptDialog* dialog, int response, GtkDialog* box)
{
    // Only OK confirms; Cancel or closing the box counts as declined.
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(dialog);
    gtk_window_destroy(GTK_WINDOW(box));
}

}

bool show(GtkWindow* parent, WebKitScriptDialog* dialog)
{
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: {
        auto* box = message_box(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, webkit_script_dialog_get_message(dialog));
        g_signal_connect(box, "response", G_CALLBACK(on_alert_response), nullptr);
        gtk_window_present(GTK_WINDOW(box));
        // Not keeping the dialog lets the page's alert() return now.
        return true;
    }
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
        auto* box = message_box(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, webkit_script_dialog_get_message(dialog));
        // This reference keeps the dialog alive until the box answers; the destroy notify below
        // drops it when the connection is torn down with the box.
        webkit_script_dialog_ref(dialog);
        // G_CONNECT_SWAPPED passes the dialog first and the box last, matching
        // on_confirm_response's parameters.
        g_signal_connect_data(box, "response", G_CALLBACK(on_confirm_response), dialog,
            [](gpointer data, GClosure*) { webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(data)); },
            static_cast<GConnectFlags>(G_CONNECT_SWAPPED));
        gtk_window_present(GTK_WINDOW(box));
        return true;
    }
    default:
        return false;
    }
}

}
