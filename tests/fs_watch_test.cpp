/*
 * Tests the filesystem watch command from start to finish. Each test starts a watch through the
 * service call helpers, changes files with a shell or the write command, and then waits for the
 * host event that matches. A sink registered once per process appends every host event to one
 * shared list, guarded by a mutex and signalled by a condition variable. Helpers filter that list
 * by watch id, optionally starting at an index taken before the action, so that earlier events are
 * ignored. The cases cover window and channel routing, recursion, new and moved folders, batching
 * under a delay, atomic replacement, ending a watch, and refused paths.
 */
#include "fixtures/fs_calls.h"

#include "calls/host_events.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace korvane::testing {
namespace {

using json::Json;

// Every host event of the process, as a transport would receive them.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    // Events are only ever appended and never cleared, so an index taken from event_count stays
    // valid across tests.
    std::vector<services::HostEvent> events;
};

Received& received()
{
    // The function-local static runs this initialiser once, so the sink is added only once however
    // often received() is called. The object is never deleted, which keeps the pointer captured by
    // the sink valid.
    static Received* instance = [] {
        auto* made = new Received;
        services::add_event_sink([made](services::HostEvent event) {
            std::lock_guard lock(made->mutex);
            made->events.push_back(std::move(event));
            made->changed.notify_all();
        });
        return made;
    }();
    return *instance;
}

class Watching : public FsServiceTest {
protected:
    void SetUp() override
    {
        FsServiceTest::SetUp();
        // The sink must exist before the first watch starts, otherwise early events would never
        // reach the list.
        received();
    }

    Json start(Json paths, Json options, Json channel, std::string const& window = "main")
    {
        // The id returned by the call is the value that later events carry as payload "id". The
        // channel comes back as payload "channel".
        auto id = ok("watch", { { "paths", std::move(paths) }, { "options", std::move(options) }, { "onEvent", std::move(channel) } }, window);
        EXPECT_TRUE(id.is_number_integer());
        return id;
    }

    // Waits (generously) for the first event of watch `id` after position
    // `from` that satisfies `match`.
    template<typename Match>
    std::optional<services::HostEvent> wait_for(Json const& id, Match match, size_t from = 0)
    {
        // A null id, as from a failed start, returns at once instead of blocking for the full
        // timeout.
        if (id.is_null())
            return {};
        auto& all = received();
        std::unique_lock lock(all.mutex);
        std::optional<services::HostEvent> found;
        // The predicate rescans from `from` on every wakeup. On timeout it is false, `found` stays
        // empty, and the caller gets an empty optional after 20 seconds.
        all.changed.wait_for(lock, std::chrono::seconds(20), [&] {
            for (size_t i = from; i < all.events.size(); ++i) {
                auto const& event = all.events[i];
                if (event.payload.value("id", Json()) == id && match(event)) {
                    found = event;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::vector<services::HostEvent> events_of(Json const& id, size_t from = 0)
    {
        auto& all = received();
        std::lock_guard lock(all.mutex);
        std::vector<services::HostEvent> events;
        for (size_t i = from; i < all.events.size(); ++i) {
            if (all.events[i].payload.value("id", Json()) == id)
                events.push_back(all.events[i]);
        }
        return events;
    }

    size_t event_count()
    {
        std::lock_guard lock(received().mutex);
        return received().events.size();
    }

    static bool names(services::HostEvent const& event, std::string const& path)
    {
        // Paths are compared as exact strings, so the test must build them in the same form as the
        // service reports them.
        for (auto const& reported : event.payload["paths"]) {
            if (reported == path)
                return true;
        }
        return false;
    }

    static void run_shell(std::string const& script)
    {
        // The script is wrapped in single quotes, so it must not contain one, and the paths inside
        // it are not quoted.
        ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0) << script;
    }
};

TEST_F(Watching, a_change_by_another_process_is_reported_to_the_calling_window_and_channel)
{
    auto file = in_work("watched.txt");
    // With delayMs 0 the first report is expected to be a lone "create" that names only this file.
    auto id = start(Json::array({ m_work.string() }), { { "recursive", true }, { "delayMs", 0 } }, 7, "workspace-abc");
    run_shell("echo x > " + file);
    auto event = wait_for(id, [&](auto const& event) { return names(event, file); });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->window_label, "workspace-abc");
    EXPECT_EQ(event->event, "fs://watch");
    EXPECT_EQ(event->payload["channel"], 7);
    EXPECT_EQ(event->payload["type"], "create");
    EXPECT_EQ(event->payload["paths"], Json::array({ file }));

    run_shell("echo y >> " + file);
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return event.payload["type"] == "modify" && names(event, file); }));
    run_shell("rm " + file);
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return event.payload["type"] == "remove" && names(event, file); }));
}

TEST_F(Watching, folders_made_after_the_start_are_watched_too_and_renames_carry_both_paths)
{
    // A single string is accepted where the other tests pass an array of paths.
    auto id = start(m_work.string(), { { "recursive", true } }, "channel-1");
    // The file inside may exist before the new folder's watch does; it is reported either way.
    run_shell("mkdir -p " + in_work("new/deeper") + " && echo a > " + in_work("new/deeper/early.txt"));
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return names(event, in_work("new/deeper/early.txt")); }));
    run_shell("echo b > " + in_work("new/deeper/late.txt"));
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return names(event, in_work("new/deeper/late.txt")); }));

    run_shell("mv " + in_work("new") + " " + in_work("renamed"));
    auto rename = wait_for(id, [&](auto const& event) { return event.payload["type"] == "rename"; });
    ASSERT_TRUE(rename);
    // A rename reports the old path first and the new path second.
    EXPECT_EQ(rename->payload["paths"], Json::array({ in_work("new"), in_work("renamed") }));
    EXPECT_EQ(rename->payload["channel"], "channel-1");
    // The moved folder's watch follows it to its new name.
    run_shell("echo c > " + in_work("renamed/deeper/after.txt"));
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return names(event, in_work("renamed/deeper/after.txt")); }));
}

TEST_F(Watching, a_folder_watched_without_recursion_reports_its_direct_entries_only)
{
    std::filesystem::create_directories(m_work / "sub");
    auto id = start(Json::array({ m_work.string() }), Json::object(), 1);
    // The index is taken after the start, so only events caused by the writes below are checked.
    size_t from = event_count();
    run_shell("echo x > " + in_work("sub/inner.txt") + " && echo y > " + in_work("top.txt"));
    EXPECT_TRUE(wait_for(id, [&](auto const& event) { return names(event, in_work("top.txt")); }, from));
    for (auto const& event : events_of(id, from))
        EXPECT_FALSE(names(event, in_work("sub/inner.txt")));
}

TEST_F(Watching, a_delayed_watch_reports_a_burst_together_within_the_delay)
{
    auto id = start(Json::array({ m_work.string() }), { { "recursive", true }, { "delayMs", 300 } }, 2);
    // All three writes fall inside the 300 ms delay. One "any" event must then name a.txt once,
    // despite its two writes, followed by b.txt.
    run_shell("echo 1 > " + in_work("a.txt") + " && echo 2 > " + in_work("b.txt") + " && echo 3 >> " + in_work("a.txt"));
    auto event = wait_for(id, [&](auto const& event) { return names(event, in_work("b.txt")); });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload["type"], "any");
    EXPECT_EQ(event->payload["paths"], Json::array({ in_work("a.txt"), in_work("b.txt") }));
}

TEST_F(Watching, a_watched_file_is_still_seen_after_it_was_replaced_by_an_atomic_write)
{
    auto file = in_work("doc.json");
    write_whole_file(file, "{}");
    // A sibling file that exists before the watch starts; its absence from the reports is checked
    // at the end.
    write_whole_file(m_work / "other.txt", "");
    auto id = start(Json::array({ file }), Json::object(), 3);
    for (auto const* content : { "{\"a\":1}", "{\"a\":2}" }) {
        // A fresh index per write makes the second pass need a new event rather than reuse the
        // first.
        size_t from = event_count();
        ok("write_text_file", { { "path", file }, { "data", content } });
        EXPECT_TRUE(wait_for(id, [&](auto const& event) { return names(event, file); }, from)) << content;
    }
    // Neighbours of a watched file are not reported.
    for (auto const& event : events_of(id))
        EXPECT_EQ(event.payload["paths"], Json::array({ file }));
}

TEST_F(Watching, unwatch_and_a_page_going_away_end_the_reports)
{
    auto stopped = start(Json::array({ m_work.string() }), Json::object(), 4);
    auto gone = start(Json::array({ m_work.string() }), Json::object(), 5, "workspace-gone");
    // Ending a watch returns null, and a second attempt with the same id is refused.
    EXPECT_TRUE(ok("unwatch", { { "rid", stopped } }).is_null());
    EXPECT_EQ(error("unwatch", { { "rid", stopped } }), "unknown watch id " + std::to_string(stopped.get<std::int64_t>()));
    // Unwatching `gone` is refused here too, so its reports can only be ended by fs_page_gone on
    // the next line.
    EXPECT_EQ(error("unwatch", { { "rid", gone } }), "unknown watch id " + std::to_string(gone.get<std::int64_t>()));
    services::fs::fs_page_gone("workspace-gone");

    // A third watch started afterwards sees the change, so the others had their chance.
    size_t from = event_count();
    // All three watches cover the same folder, so an event reaching this witness shows the change
    // really happened while the other two were ended.
    auto witness = start(Json::array({ m_work.string() }), Json::object(), 6);
    run_shell("echo x > " + in_work("after.txt"));
    EXPECT_TRUE(wait_for(witness, [&](auto const& event) { return names(event, in_work("after.txt")); }, from));
    EXPECT_TRUE(events_of(stopped, from).empty());
    EXPECT_TRUE(events_of(gone, from).empty());
}

TEST_F(Watching, watching_outside_the_scope_or_a_missing_path_is_refused)
{
    EXPECT_EQ(error("watch", { { "paths", Json::array({ m_outside.string() }) } }), "forbidden path: " + m_outside.string());
    EXPECT_EQ(error("watch", { { "paths", Json::array({ in_work("missing") }) } }), "ENOENT: No such file or directory");
    // An empty array is refused with a type error rather than treated as watching nothing.
    EXPECT_EQ(error("watch", { { "paths", Json::array() } }), "invalid args `paths` for command `watch`: invalid type: sequence, expected a path or a non-empty sequence of paths");
}

}
}
