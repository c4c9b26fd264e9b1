// The dialog service's GTK dialogs on the Xvfb display that
// desktop_under_xvfb.py provides, answered by the test as a user would.

#include "fixtures/dialog_calls.h"
#include "host/desktop/desktop_dialogs.h"

#include <gtk/gtk.h>
#include <thread>

namespace korvane::testing {
namespace {

using json::Json;

// Runs the main loop until `done` holds or 30 seconds pass.
template<typename Predicate>
bool spin_until(Predicate done)
{
    // The deadline is measured on the steady clock, so changes to the wall clock neither cut it
    // short nor stretch it. Because the check comes first, a predicate that already holds returns
    // true without running the main loop at all.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // FALSE makes each iteration non-blocking: it dispatches what is pending and returns, so
        // done() and the deadline are checked about every 2 ms instead of waiting inside GTK for
        // the next event.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Each test gets a fresh DesktopDialogs service on top of the base fixture and a presented "main"
// window. Dialogs opened through start() are expected to become transient for that window.
class DesktopDialogs : public DialogServiceTest {
protected:
    static void SetUpTestSuite() { gtk_init(); }

    void SetUp() override
    {
        DialogServiceTest::SetUp();
        services::dialog::register_dialog_service(std::make_shared<host::desktop::DesktopDialogs>());
        m_window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(m_window, "Korvane");
        // The "korvane-label" data ties this window to the label "main", which start() sends as
        // the caller. The transient-for checks in the tests show the service finds the window
        // through it, and g_free frees the copied label when the window is finalized.
        g_object_set_data_full(G_OBJECT(m_window), "korvane-label", g_strdup("main"), g_free);
        gtk_window_present(m_window);
    }

    void TearDown() override
    {
        // m_window is null when a test destroyed the window itself, as the closing-window test
        // does with std::exchange.
        if (m_window)
            gtk_window_destroy(m_window);
        // Runs up to 100 pending main-loop events so window destruction and dialog teardown finish
        // before the base fixture tears down. It stops early as soon as nothing is pending.
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        DialogServiceTest::TearDown();
    }

    // Calls a command from the main window without blocking the main loop;
    // the reply lands in the slot.
    std::shared_ptr<std::optional<Reply>> start(std::string const& command, Json arguments)
    {
        // The slot is shared between the reply callback and the test, so it stays alive however
        // late the service answers.
        auto slot = std::make_shared<std::optional<Reply>>();
        auto const* found = services::find_command("plugin:dialog|" + command);
        EXPECT_NE(found, nullptr);
        Invocation invocation;
        invocation.command = "plugin:dialog|" + command;
        invocation.arguments = std::move(arguments);
        invocation.window_label = "main";
        // Storing the reply a second time records a failure, so every test also checks that its
        // command answers exactly once.
        invocation.reply = [slot](Reply reply) {
            EXPECT_FALSE(slot->has_value()) << "answered twice";
            *slot = std::move(reply);
        };
        (*found)(std::move(invocation));
        return slot;
    }

    Json finish(std::shared_ptr<std::optional<Reply>> const& slot)
    {
        // If the answer never comes, the text "no answer" is returned. It matches none of the
        // bools, paths or nulls the tests compare against, so the test fails there too. A rejected
        // reply is flagged, and its text is still parsed.
        EXPECT_TRUE(spin_until([&] { return slot->has_value(); })) << "the dialog never answered";
        if (!slot->has_value())
            return Json("no answer");
        EXPECT_TRUE((*slot)->is_resolve()) << (*slot)->json_text;
        return json::parse_or_discarded((*slot)->json_text);
    }

    // The first shown toplevel of that type other than the test's window.
    template<typename Widget>
    Widget* wait_for_toplevel(GType type)
    {
        GtkWindow* found = nullptr;
        // The result of spin_until is not checked here; the EXPECT below reports a dialog that
        // never appeared.
        spin_until([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* item = windows; item && !found; item = item->next) {
                if (item->data != m_window && G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                    found = GTK_WINDOW(item->data);
            }
            // The list is freshly allocated but its windows are not referenced, so only the list
            // itself is freed.
            g_list_free(windows);
            return found != nullptr;
        });
        EXPECT_NE(found, nullptr) << "no " << g_type_name(type) << " appeared";
        // found is still null on timeout, which is why every caller asserts before using the
        // dialog.
        return reinterpret_cast<Widget*>(found);
    }

    static std::vector<std::string> filter_names(GtkFileChooser* chooser)
    {
        std::vector<std::string> names;
        // The filter model is returned with a reference (freed below), and each
        // g_list_model_get_item adds one per filter, dropped after its name is copied.
        GListModel* filters = gtk_file_chooser_get_filters(chooser);
        for (guint i = 0; i < g_list_model_get_n_items(filters); ++i) {
            auto* filter = GTK_FILE_FILTER(g_list_model_get_item(filters, i));
            names.emplace_back(gtk_file_filter_get_name(filter));
            g_object_unref(filter);
        }
        g_object_unref(filters);
        return names;
    }

    // As the user's click does: the chooser checks the choice before it answers.
    static void press_accept(GtkDialog* chooser)
    {
        // Contrast with gtk_dialog_response, which the cancel and confirm tests call directly and
        // which skips the chooser's own handling.
        gtk_widget_activate(gtk_dialog_get_widget_for_response(chooser, GTK_RESPONSE_ACCEPT));
    }

    GtkWindow* m_window = nullptr;
};

// GtkDialog, GtkMessageDialog and GtkFileChooserDialog are deprecated in GTK 4, so their warnings
// are silenced for all the tests below.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TEST_F(DesktopDialogs, a_confirmation_sits_over_the_calling_window_with_its_labels_and_answers_the_button)
{
    struct Case {
        int response;
        bool expected;
    };
    // Only OK maps to true; a cancel and a window-closing response both answer false.
    Case const cases[] = {
        { GTK_RESPONSE_OK, true },
        { GTK_RESPONSE_CANCEL, false },
        // Escape or the window manager's close button.
        { GTK_RESPONSE_DELETE_EVENT, false },
    };
    for (auto const& row : cases) {
        // wait_for_toplevel returns the first visible message dialog, so each row relies on the
        // previous row's box having gone once it answered.
        auto slot = start("confirm", { { "message", "Remove remote \"origin\"?" }, { "okLabel", "Remove" }, { "cancelLabel", "Keep" } });
        auto* box = wait_for_toplevel<GtkDialog>(GTK_TYPE_MESSAGE_DIALOG);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), m_window);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK))), "Remove");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_CANCEL))), "Keep");
        gtk_dialog_response(box, row.response);
        EXPECT_EQ(finish(slot), row.expected) << row.response;
    }
}

TEST_F(DesktopDialogs, a_box_whose_window_closes_before_the_user_answers_still_answers_once_as_cancelled)
{
    auto slot = start("ask", { { "message", "Stop it and close?" } });
    ASSERT_NE(wait_for_toplevel<GtkDialog>(GTK_TYPE_MESSAGE_DIALOG), nullptr);
    // std::exchange leaves m_window null so TearDown does not destroy the window a second time.
    gtk_window_destroy(std::exchange(m_window, nullptr));
    EXPECT_EQ(finish(slot), false);
}

TEST_F(DesktopDialogs, the_save_dialog_offers_the_suggested_name_and_filters_and_admits_the_chosen_file)
{
    auto chosen = in_outside("My API.korvane.json");
    // defaultPath is a full path, yet the chooser shows only its last component as the name
    // (checked below).
    auto slot = start("save", { { "options", { { "defaultPath", chosen }, { "filters", Json::array({ { { "name", "Korvane" }, { "extensions", { "json" } } } }) } } } });
    auto* chooser = wait_for_toplevel<GtkDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(chooser, nullptr);
    g_autofree char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    EXPECT_STREQ(name, "My API.korvane.json");
    EXPECT_EQ(filter_names(GTK_FILE_CHOOSER(chooser)), std::vector<std::string> { "Korvane" });
    press_accept(chooser);
    // The accepted path is the full defaultPath, so its folder part chose the chooser's folder as
    // well as the name.
    EXPECT_EQ(finish(slot), chosen);
    // Accepting admits the chosen path for writing, even though the file does not exist yet; a
    // successful write answers null.
    EXPECT_TRUE(ok("write_text_file", { { "path", chosen }, { "data", "{}" } }).is_null());
}

TEST_F(DesktopDialogs, the_open_dialog_lists_the_filters_in_order_and_a_cancel_answers_null)
{
    auto slot = start("open", { { "options", { { "filters", Json::array({ { { "name", "Collections" }, { "extensions", { "json", "korvane.json" } } }, { { "name", "All Files" }, { "extensions", { "*" } } } }) } } } });
    auto* chooser = wait_for_toplevel<GtkDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), m_window);
    EXPECT_EQ(filter_names(GTK_FILE_CHOOSER(chooser)), (std::vector<std::string> { "Collections", "All Files" }));
    // Without a "directory" option the chooser opens files rather than folders.
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_dialog_response(chooser, GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(finish(slot).is_null());
}

TEST_F(DesktopDialogs, a_folder_chosen_in_the_folder_picker_is_admitted_with_everything_below_it)
{
    auto folder = m_outside / "project";
    std::filesystem::create_directories(folder / "korvane/collections");
    write_whole_file(folder / "korvane/collections/a.zelk", "{}");
    // directory selects the folder picker; recursive is what lets the file two levels down be read
    // at the end.
    auto slot = start("open", { { "options", { { "directory", true }, { "recursive", true }, { "title", "Open Korvane project folder" } } } });
    auto* chooser = wait_for_toplevel<GtkDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(chooser, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Open Korvane project folder");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
    // The chooser only selects the folder once it has loaded the parent folder's listing, which
    // happens asynchronously.
    ASSERT_TRUE(gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), file, nullptr));
    // The selection lands once the chooser has listed the parent folder.
    spin_until([&] {
        g_autoptr(GFile) selected = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
        return selected && g_file_equal(selected, file);
    });
    press_accept(chooser);
    // If the selection never landed, accept goes ahead anyway and this comparison reports the
    // mismatch.
    EXPECT_EQ(finish(slot), folder.string());
    // a.zelk lies two levels below the picked folder, readable only because recursive was true.
    EXPECT_EQ(ok("read_text_file", { { "path", (folder / "korvane/collections/a.zelk").string() } }), "{}");
}

G_GNUC_END_IGNORE_DEPRECATIONS

}
}
