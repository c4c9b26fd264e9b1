/*
 * Shows GTK file choosers and message boxes, and turns each user response into exactly one call of
 * the caller's completion function. Each show function builds its dialog and allocates a
 * PendingDialog that holds the completion and a "cancelled" value. That record is tied to the
 * dialog's "response" signal, with PendingDialog::release as its destroy notify, so the signal
 * connection owns it. A response answers through answer and then drops or destroys the dialog,
 * which tears down the connection and runs release. The answered flag turns release's cancelled
 * answer into a no-op. Filters and default paths are applied to a chooser before it is shown, and
 * window_of_label finds a parent by the tag the host puts on each toplevel.
 */
#include "host/desktop/gtk_dialogs.h"

#include <cstring>
#include <utility>

namespace korvane::host::desktop::gtk_dialogs {

using namespace services::dialog;

namespace {

// GtkFileDialog and GtkAlertDialog arrive with GTK 4.10; Debian 12 ships 4.8,
// whose file chooser and message dialog are deprecated from 4.10 on.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// One shown dialog and the caller waiting for it. The caller hears exactly
// once: from the response, or as cancelled when the dialog goes away without
// one (its parent window was destroyed, say).
template<typename Answer>
struct PendingDialog {
    // The caller's completion; it is called only through answer, so it runs at most once.
    std::function<void(Answer)> done;
    // Given when the dialog goes away unanswered: empty paths for choosers, false for message
    // boxes.
    Answer cancelled;
    bool answered = false;

    void answer(Answer value)
    {
        // std::exchange sets the flag and returns its old value, so the second call (release after
        // a real response) returns without calling done.
        if (std::exchange(answered, true))
            return;
        done(std::move(value));
    }

    // The destroy notify of the response handler: runs when the dialog is finalised.
    static void release(gpointer data, GClosure*)
    {
        // After a real response this cancelled answer is ignored; the record is deleted here
        // because only the signal connection owned it.
        auto* pending = static_cast<PendingDialog*>(data);
        pending->answer(std::move(pending->cancelled));
        delete pending;
    }
};

using PendingPick = PendingDialog<PickedPaths>;

// Reads the chooser's selection. gtk_file_chooser_get_files and g_list_model_get_item both hand
// over a reference, hence the unrefs of each file and of the list. With no list, the result is
// empty.
PickedPaths picked_paths(GtkFileChooser* chooser)
{
    PickedPaths paths;
    GListModel* files = gtk_file_chooser_get_files(chooser);
    if (!files)
        return paths;
    auto count = g_list_model_get_n_items(files);
    for (guint i = 0; i < count; ++i) {
        auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
        // Files without a local path (remote locations) cannot be opened by
        // the file-system service, so they are not offered to the page.
        if (g_autofree char* path = g_file_get_path(file))
            paths.emplace_back(path);
        g_object_unref(file);
    }
    g_object_unref(files);
    return paths;
}

// G_CONNECT_SWAPPED puts the pending record first and the dialog last. Any response other than
// accept, including cancel or closing the window, answers with empty paths.
void on_file_chooser_response(PendingPick* pending, int response, GtkNativeDialog* native)
{
    pending->answer(response == GTK_RESPONSE_ACCEPT ? picked_paths(GTK_FILE_CHOOSER(native)) : PickedPaths {});
    // Drops the last reference; `pending` is gone after this.
    g_object_unref(native);
}

// Each FileFilter becomes one GtkFileFilter. "*" matches everything, and any other entry is a
// suffix, so {"Images", {"png", "jpg"}} matches both suffixes. g_autoptr drops the local reference
// once the chooser holds the filter.
void add_filters(GtkFileChooser* chooser, std::vector<FileFilter> const& filters)
{
    for (auto const& wanted : filters) {
        g_autoptr(GtkFileFilter) filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, wanted.name.c_str());
        for (auto const& extension : wanted.extensions) {
            if (extension == "*")
                gtk_file_filter_add_pattern(filter, "*");
            else
                gtk_file_filter_add_suffix(filter, extension.c_str());
        }
        // A filter listing no extensions matches every file rather than none.
        if (wanted.extensions.empty())
            gtk_file_filter_add_pattern(filter, "*");
        gtk_file_chooser_add_filter(chooser, filter);
        // Compared by address, so only the first entry is preselected, even when a later one is
        // equal to it.
        if (&wanted == &filters.front())
            gtk_file_chooser_set_filter(chooser, filter);
    }
}

GFileType file_type(GFile* file)
{
    // A path that does not exist, or cannot be queried, comes back as G_FILE_TYPE_UNKNOWN, since
    // the error is not collected.
    return g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr);
}

// An existing folder opens the dialog there; a file opens its folder with
// the file selected.
void apply_open_default(GtkFileChooser* chooser, std::string const& default_path)
{
    // Relative paths and bare names are ignored when opening.
    if (!default_path.starts_with('/'))
        return;
    g_autoptr(GFile) file = g_file_new_for_path(default_path.c_str());
    auto type = file_type(file);
    if (type == G_FILE_TYPE_DIRECTORY) {
        gtk_file_chooser_set_current_folder(chooser, file, nullptr);
        return;
    }
    // A missing file still opens its folder but selects nothing: /home/u/notes.txt, absent, opens
    // /home/u with no selection.
    g_autoptr(GFile) parent = g_file_get_parent(file);
    if (parent && file_type(parent) == G_FILE_TYPE_DIRECTORY)
        gtk_file_chooser_set_current_folder(chooser, parent, nullptr);
    if (type == G_FILE_TYPE_REGULAR)
        gtk_file_chooser_set_file(chooser, file, nullptr);
}

// An absolute path names the folder and the suggested name; anything else is
// the suggested name as given (a collection's name may hold characters a
// file name cannot, and the user gets to see and change it).
void apply_save_default(GtkFileChooser* chooser, std::string const& default_path)
{
    if (!default_path.starts_with('/')) {
        gtk_file_chooser_set_current_name(chooser, default_path.c_str());
        return;
    }
    g_autoptr(GFile) file = g_file_new_for_path(default_path.c_str());
    if (file_type(file) == G_FILE_TYPE_DIRECTORY) {
        gtk_file_chooser_set_current_folder(chooser, file, nullptr);
        return;
    }
    g_autoptr(GFile) parent = g_file_get_parent(file);
    if (parent && file_type(parent) == G_FILE_TYPE_DIRECTORY)
        gtk_file_chooser_set_current_folder(chooser, parent, nullptr);
    // The base name is suggested even if the file does not exist yet: /tmp/out.json opens /tmp and
    // proposes out.json.
    g_autofree char* name = g_file_get_basename(file);
    if (name)
        gtk_file_chooser_set_current_name(chooser, name);
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, std::string const& title, GtkFileChooserAction action, std::function<void(PickedPaths)> done)
{
    auto* native = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    // The cancelled value is an empty path list, so a chooser that goes away unanswered reports
    // nothing picked.
    auto* pending = new PendingPick { std::move(done), {} };
    g_signal_connect_data(native, "response", G_CALLBACK(on_file_chooser_response), pending, PendingPick::release, G_CONNECT_SWAPPED);
    return native;
}

GtkMessageType message_type(MessageKind kind)
{
    // Info, and any value not listed, falls out of the switch into GTK_MESSAGE_INFO.
    switch (kind) {
    case MessageKind::Warning:
        return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
        return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
        break;
    }
    return GTK_MESSAGE_INFO;
}

using PendingChoice = PendingDialog<bool>;

void on_message_response(PendingChoice* pending, int response, GtkDialog* box)
{
    // Any response but OK (the cancel button, Escape, closing the box) gives false. Destroying the
    // box then runs release, whose cancelled answer is ignored.
    pending->answer(response == GTK_RESPONSE_OK);
    gtk_window_destroy(GTK_WINDOW(box));
}

}

GtkWindow* window_of_label(std::string const& label)
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    // The first matching toplevel wins unless a later match is active. Only the list is freed; the
    // windows themselves were not referenced.
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        auto const* tag = static_cast<char const*>(g_object_get_data(G_OBJECT(window), window_label_key));
        if (!tag || label != tag)
            continue;
        if (!found || gtk_window_is_active(window))
            found = window;
    }
    g_list_free(windows);
    return found;
}

void show_open(GtkWindow* parent, OpenRequest const& request, std::function<void(PickedPaths)> done)
{
    bool folders = request.kind == PickKind::Folders;
    bool many = request.selection == Selection::Many;
    // The title follows kind and count: folders with Selection::Many give "Open Folders".
    auto title = request.title.value_or(folders ? (many ? "Open Folders" : "Open Folder") : (many ? "Open Files" : "Open File"));
    auto* native = new_chooser(parent, title, folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, std::move(done));
    auto* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, many);
    // Folder pickers take no filters.
    if (!folders)
        add_filters(chooser, request.filters);
    if (request.default_path)
        apply_open_default(chooser, *request.default_path);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void show_save(GtkWindow* parent, SaveRequest const& request, std::function<void(std::optional<std::string>)> done)
{
    auto* native = new_chooser(parent, request.title.value_or("Save File"), GTK_FILE_CHOOSER_ACTION_SAVE, [done = std::move(done)](PickedPaths paths) {
        // The save chooser picks at most one path; an empty list means the user cancelled.
        done(paths.empty() ? std::optional<std::string> {} : std::optional<std::string> { std::move(paths.front()) });
    });
    auto* chooser = GTK_FILE_CHOOSER(native);
    add_filters(chooser, request.filters);
    if (request.default_path)
        apply_save_default(chooser, *request.default_path);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void show_message(GtkWindow* parent, MessageRequest const& request, std::function<void(bool)> done)
{
    // GTK_BUTTONS_NONE leaves the buttons to the request, and "%s" keeps the message text from
    // being read as a format string.
    auto* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.message.c_str());
    char const* parent_title = parent ? gtk_window_get_title(parent) : nullptr;
    // The title falls back from the request's title, to the parent's title, to "Korvane".
    gtk_window_set_title(GTK_WINDOW(box), request.title ? request.title->c_str() : (parent_title ? parent_title : "Korvane"));
    if (request.cancel_label)
        gtk_dialog_add_button(GTK_DIALOG(box), request.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), request.ok_label.c_str(), GTK_RESPONSE_OK);
    // OK is the default, so Enter answers true.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    auto* pending = new PendingChoice { std::move(done), false };
    g_signal_connect_data(box, "response", G_CALLBACK(on_message_response), pending, PendingChoice::release, G_CONNECT_SWAPPED);
    gtk_window_present(GTK_WINDOW(box));
}

G_GNUC_END_IGNORE_DEPRECATIONS

}
