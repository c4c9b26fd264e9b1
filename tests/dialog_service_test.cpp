/*
 * Drives the dialog commands with answers queued in advance, each dialog call taking the next one
 * in order. The Picking tests check that a path answered by open or save admits exactly that path
 * to the file commands, or for a folder its contents as deep as recursive allows, while other
 * paths stay "forbidden path". Choosing checks that boolean answers come back in queue order, and
 * that an empty queue, a queued null or an empty list reads as a cancel. Faults checks three
 * things: bad arguments are refused without taking a queued answer, an answer that does not fit
 * the dialog is refused without admitting anything, and a DesktopDialogs service errors instead of
 * waiting when no desktop host runs.
 */
#include "fixtures/dialog_calls.h"
#include "host/desktop/desktop_dialogs.h"

namespace korvane::testing {
namespace {

using json::Json;
using Picking = DialogServiceTest;
using Choosing = DialogServiceTest;
using Faults = DialogServiceTest;

TEST_F(Picking, an_opened_file_becomes_readable_and_its_neighbours_stay_forbidden)
{
    write_whole_file(m_outside / "picked.txt", "picked");
    write_whole_file(m_outside / "neighbour.txt", "neighbour");
    // The baseline is that a file under m_outside is refused before any dialog has picked it.
    EXPECT_EQ(error("read_text_file", { { "path", in_outside("picked.txt") } }), "forbidden path: " + in_outside("picked.txt"));

    queue({ in_outside("picked.txt") });
    Json options = { { "filters", Json::array({ { { "name", "Collections" }, { "extensions", { "json", "korvane.json" } } }, { { "name", "All Files" }, { "extensions", { "*" } } } }) } };
    // The filters do not restrict the queued answer: a .txt file is returned though only "json"
    // and "*" are offered.
    EXPECT_EQ(dialog_ok("open", { { "options", options } }), in_outside("picked.txt"));

    EXPECT_EQ(ok("read_text_file", { { "path", in_outside("picked.txt") } }), "picked");
    // Admission is per file, so a file in the same folder as the picked one stays forbidden.
    EXPECT_EQ(error("read_text_file", { { "path", in_outside("neighbour.txt") } }), "forbidden path: " + in_outside("neighbour.txt"));
}

TEST_F(Picking, a_dialog_allowing_several_files_answers_a_list_and_admits_each)
{
    write_whole_file(m_outside / "a.csv", "a");
    write_whole_file(m_outside / "b.json", "b");
    write_whole_file(m_outside / "c.json", "c");
    Json options = { { "options", { { "multiple", true }, { "directory", false } } } };

    // One path queued for a multiple pick still answers a list of one.
    queue({ in_outside("a.csv"), Json::array({ in_outside("b.json"), in_outside("c.json") }) });
    EXPECT_EQ(dialog_ok("open", options), Json::array({ in_outside("a.csv") }));
    EXPECT_EQ(dialog_ok("open", options), Json::array({ in_outside("b.json"), in_outside("c.json") }));

    for (auto const* name : { "a.csv", "b.json", "c.json" })
        EXPECT_TRUE(ok("read_file", { { "path", in_outside(name) } }).is_array()) << name;
}

TEST_F(Picking, a_picked_folder_admits_below_it_only_as_deep_as_recursive_says)
{
    struct Case {
        char const* folder;
        bool recursive;
        bool deep_file_readable;
    };
    Case const cases[] = {
        { "flat", false, false },
        { "deep", true, true },
    };
    // Each row uses its own folder name, so what the "flat" row admits cannot make the "deep"
    // row's checks pass.
    for (auto const& row : cases) {
        auto folder = m_outside / row.folder;
        std::filesystem::create_directories(folder / "sub/subsub");
        write_whole_file(folder / "top.txt", "top");
        write_whole_file(folder / "sub/subsub/far.txt", "far");
        // For example, "flat-sibling" starts with "flat", so a plain prefix test on the path would
        // wrongly admit it.
        std::filesystem::create_directories(m_outside / (std::string(row.folder) + "-sibling"));
        write_whole_file(m_outside / (std::string(row.folder) + "-sibling/x.txt"), "x");

        queue({ folder.string() });
        Json options = { { "directory", true }, { "multiple", false }, { "recursive", row.recursive }, { "title", "Select backend project folder" } };
        EXPECT_EQ(dialog_ok("open", { { "options", options } }), folder.string()) << row.folder;

        EXPECT_EQ(ok("read_text_file", { { "path", (folder / "top.txt").string() } }), "top") << row.folder;
        // The picked folder lists two entries, top.txt and sub, in both rows. Its own listing is
        // allowed even when recursive is false.
        EXPECT_EQ(ok("read_dir", { { "path", folder.string() } }).size(), 2u) << row.folder;
        auto far = (folder / "sub/subsub/far.txt").string();
        if (row.deep_file_readable)
            EXPECT_EQ(ok("read_text_file", { { "path", far } }), "far") << row.folder;
        else
            EXPECT_EQ(error("read_text_file", { { "path", far } }), "forbidden path: " + far) << row.folder;
        // A folder whose name merely starts with the picked one's is not inside it.
        auto sibling = in_outside(std::string(row.folder) + "-sibling/x.txt");
        EXPECT_EQ(error("read_text_file", { { "path", sibling } }), "forbidden path: " + sibling) << row.folder;
    }
}

TEST_F(Picking, a_saved_file_may_be_written_though_it_did_not_exist_and_nothing_beside_it)
{
    auto chosen = in_outside("my-api-run.json");
    queue({ chosen });
    // defaultPath is only the suggested name; the dialog answers the queued absolute path.
    Json options = { { "defaultPath", "my-api-run.json" }, { "filters", Json::array({ { { "name", "JSON" }, { "extensions", { "json" } } } }) } };
    EXPECT_EQ(dialog_ok("save", { { "options", options } }), chosen);

    EXPECT_TRUE(ok("write_text_file", { { "path", chosen }, { "data", "{}" } }).is_null());
    EXPECT_EQ(read_whole_file(chosen), "{}");
    EXPECT_EQ(error("write_text_file", { { "path", in_outside("other.json") }, { "data", "{}" } }), "forbidden path: " + in_outside("other.json"));
    // A refused write must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(m_outside / "other.json"));
}

TEST_F(Choosing, message_ask_and_confirm_answer_the_queued_choices_in_order)
{
    struct Case {
        char const* command;
        Json arguments;
        bool queued;
    };
    Json const plain = { { "message", "Discard local changes in 3 file(s)? This cannot be undone." } };
    // The labelled arguments carry title, kind and button labels, and none of them changes which
    // answer comes back.
    Json const labelled = { { "message", "Remove remote \"origin\"?" }, { "title", "Korvane" }, { "kind", "warning" }, { "okLabel", "Remove" }, { "cancelLabel", "Keep" } };
    Case const cases[] = {
        { "message", plain, true },
        { "message", labelled, false },
        { "ask", plain, false },
        { "ask", labelled, true },
        { "confirm", plain, true },
        { "confirm", labelled, false },
    };
    // The queued values run true, false, false, true, true, false. A skipped or reordered answer
    // therefore shows up as a mismatch on some row, and message answers the queued bool too.
    Json answers = Json::array();
    for (auto const& row : cases)
        answers.push_back(row.queued);
    queue(answers);
    for (auto const& row : cases)
        EXPECT_EQ(dialog_ok(row.command, row.arguments), row.queued) << row.command << " " << row.arguments.dump();
}

TEST_F(Choosing, an_empty_queue_answers_every_dialog_as_cancelled_and_admits_nothing)
{
    write_whole_file(m_outside / "f.txt", "f");
    // With nothing queued, file dialogs answer null and message, ask and confirm answer false.
    EXPECT_TRUE(dialog_ok("open", Json::object()).is_null());
    EXPECT_TRUE(dialog_ok("open", { { "options", { { "multiple", true } } } }).is_null());
    EXPECT_TRUE(dialog_ok("save", { { "options", { { "defaultPath", in_outside("f.txt") } } } }).is_null());
    EXPECT_EQ(dialog_ok("message", { { "message", "Saved" } }), false);
    EXPECT_EQ(dialog_ok("ask", { { "message", "Sure?" } }), false);
    EXPECT_EQ(dialog_ok("confirm", { { "message", "Sure?" } }), false);
    // A queued null is a cancel too.
    queue({ nullptr, Json::array() });
    EXPECT_TRUE(dialog_ok("open", Json::object()).is_null());
    EXPECT_TRUE(dialog_ok("open", { { "options", { { "multiple", true } } } }).is_null());
    // None of the cancels admitted f.txt.
    EXPECT_EQ(error("read_text_file", { { "path", in_outside("f.txt") } }), "forbidden path: " + in_outside("f.txt"));
}

TEST_F(Faults, bad_arguments_are_refused_before_any_answer_is_taken)
{
    struct Case {
        char const* command;
        Json arguments;
        std::string expected;
    };
    // Each error names the top-level argument at fault, here options, message, kind or okLabel,
    // followed by the detail of what did not fit.
    Case const cases[] = {
        { "open", { { "options", "folder" } }, "invalid args `options` for command `open`: invalid type: string \"folder\", expected struct DialogOptions" },
        { "open", { { "options", { { "multiple", "yes" } } } }, "invalid args `options` for command `open`: invalid type: string \"yes\", expected a boolean" },
        { "open", { { "options", { { "filters", Json::array({ { { "extensions", { "json" } } } }) } } } }, "invalid args `options` for command `open`: missing field `name`" },
        { "open", { { "options", { { "filters", Json::array({ { { "name", "Data" }, { "extensions", { 5 } } } }) } } } }, "invalid args `options` for command `open`: invalid type: integer `5`, expected a string" },
        { "save", { { "options", { { "defaultPath", 7 } } } }, "invalid args `options` for command `save`: invalid type: integer `7`, expected a string" },
        { "message", Json::object(), "invalid args `message` for command `message`: command message missing required key message" },
        { "confirm", { { "message", 1 } }, "invalid args `message` for command `confirm`: invalid type: integer `1`, expected a string" },
        { "ask", { { "message", "m" }, { "kind", "question" } }, "invalid args `kind` for command `ask`: unknown variant `question`, expected one of `info`, `warning`, `error`" },
        { "message", { { "message", "m" }, { "okLabel", false } }, "invalid args `okLabel` for command `message`: invalid type: boolean `false`, expected a string" },
    };
    // A single true is queued before the nine bad calls; the last call shows none of them consumed
    // it.
    queue({ true });
    for (auto const& row : cases)
        EXPECT_EQ(dialog_error(row.command, row.arguments), row.expected) << row.command << " " << row.arguments.dump();
    // The queued answer is still there for the next good call.
    EXPECT_EQ(dialog_ok("confirm", { { "message", "m" } }), true);
}

TEST_F(Faults, a_queued_answer_that_does_not_fit_the_dialog_is_refused_and_admits_nothing)
{
    write_whole_file(m_outside / "a.txt", "a");
    write_whole_file(m_outside / "b.txt", "b");
    struct Case {
        char const* command;
        Json arguments;
        Json queued;
        std::string expected;
    };
    Case const cases[] = {
        { "open", Json::object(), true, "the queued dialog answer true is not a path, a list of paths or null" },
        { "open", Json::object(), Json::array({ in_outside("a.txt"), in_outside("b.txt") }), "the queued dialog answer [\"" + in_outside("a.txt") + "\",\"" + in_outside("b.txt") + "\"] picks several paths in a dialog that allows one" },
        { "open", { { "options", { { "multiple", true } } } }, Json::array({ in_outside("a.txt"), 3 }), "the queued dialog answer [\"" + in_outside("a.txt") + "\",3] is not a path, a list of paths or null" },
        { "open", Json::object(), "relative/a.txt", "the queued dialog answer \"relative/a.txt\" is not an absolute path" },
        { "save", Json::object(), Json::array({ in_outside("a.txt"), in_outside("b.txt") }), "the queued dialog answer [\"" + in_outside("a.txt") + "\",\"" + in_outside("b.txt") + "\"] picks several paths in a dialog that allows one" },
        { "confirm", { { "message", "m" } }, in_outside("a.txt"), "the queued dialog answer \"" + in_outside("a.txt") + "\" is not true or false" },
    };
    for (auto const& row : cases) {
        Json answers = Json::array();
        answers.push_back(row.queued);
        queue(answers);
        EXPECT_EQ(dialog_error(row.command, row.arguments), row.expected) << row.command;
    }
    // Even the refused answers that named a.txt and b.txt admitted neither file.
    EXPECT_EQ(error("read_text_file", { { "path", in_outside("a.txt") } }), "forbidden path: " + in_outside("a.txt"));
    EXPECT_EQ(error("read_text_file", { { "path", in_outside("b.txt") } }), "forbidden path: " + in_outside("b.txt"));
}

TEST_F(Faults, outside_serve_mode_without_a_running_desktop_a_dialog_fails_instead_of_hanging)
{
    // A fresh DesktopDialogs replaces the fixture's service here, with no GTK window or main loop
    // set up. Both a file dialog and a message dialog must then report the same error rather than
    // block.
    services::dialog::register_dialog_service(std::make_shared<host::desktop::DesktopDialogs>());
    EXPECT_EQ(dialog_error("open", Json::object()), "native dialogs need the desktop host, and it is not running");
    EXPECT_EQ(dialog_error("confirm", { { "message", "m" } }), "native dialogs need the desktop host, and it is not running");
}

}
}
