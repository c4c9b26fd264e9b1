/*
 * Tests the permission table built by the config layer and the command router that consults it.
 * The table tests check its keys and grants, decide() by window label, local origin and exact key,
 * the service scopes, and glob matching. The Router fixture installs a fresh table as active
 * before each test and clears it afterwards. route() sends one invocation through the router and
 * blocks on a promise that the reply callback fulfils, turning a rejection's JSON string into
 * plain text.
 */
#include "calls/service_registry.h"
#include "config/app_context.h"
#include "config/permission_table.h"
#include "host/command_router.h"
#include "services/opener/opener_service.h"

#include <atomic>
#include <set>
#include <future>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using config::Caller;

struct Answer {
    bool resolved;
    std::string text;
};

// Routes one call as a page would make it and waits for its one answer.
Answer route(std::string command, std::string window, bool local = true, json::Json arguments = json::Json::object())
{
    // The reply callback holds the promise by shared pointer, so the promise stays alive wherever
    // the router keeps the callback. future.get blocks until the callback runs, so a command that
    // never replies hangs the test.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation invocation;
    invocation.command = std::move(command);
    invocation.arguments = std::move(arguments);
    invocation.window_label = window;
    invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
    // The second argument carries the window label and whether the page is local, which are the
    // facts decide weighs.
    host::route_command(std::move(invocation), { window, local });
    auto reply = future.get();
    auto text = reply.json_text;
    // A rejection arrives as a JSON-encoded string and is unwrapped. A resolution stays as raw
    // JSON text, such as "true" or "null".
    if (!reply.is_resolve())
        text = json::Json::parse(text).get<std::string>();
    return { reply.is_resolve(), text };
}

class Router : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table lives in the fixture because only its address is installed. It must outlive
        // every routed call of the test.
        m_table = config::build_permission_table();
        config::set_active_permissions(&m_table);
    }
    // Clears the pointer before m_table is destroyed, so no later test routes through a dangling
    // table.
    void TearDown() override { config::set_active_permissions(nullptr); }

    config::PermissionTable m_table;
};

TEST(PermissionTable, holds_the_permitted_keys_with_local_grants_for_main_and_workspace_windows)
{
    auto table = config::build_permission_table();
    // The 137 keys of the host services, the three of the credential store,
    // the file-system service's readlink, which git needs to read a symbolic
    // link, and its batch reads and writes (of texts and of bytes) and lstats
    // of many paths in one call.
    EXPECT_EQ(table.permitted_commands.size(), 146u);
    for (auto const* key : { "plugin:credentials|get", "plugin:credentials|set", "plugin:credentials|delete", "plugin:fs|readlink", "plugin:fs|read_text_files", "plugin:fs|write_text_files", "plugin:fs|read_files", "plugin:fs|write_files", "plugin:fs|lstat_paths" })
        EXPECT_TRUE(table.permitted_commands.contains(key)) << key;
    // With no refusals, no per-command scopes and app commands unchecked, native commands are
    // gated by origin alone, as the router tests below show.
    EXPECT_TRUE(table.refused_commands.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    EXPECT_FALSE(table.checks_app_commands);
    // Every key is a plugin key with at least one grant. Each grant requires a local origin, names
    // main and workspace-* windows, and lists no webview patterns.
    for (auto const& [key, grants] : table.permitted_commands) {
        ASSERT_TRUE(key.starts_with("plugin:")) << key;
        ASSERT_FALSE(grants.empty()) << key;
        for (auto const& grant : grants) {
            EXPECT_EQ(grant.origin, config::CommandGrant::Origin::Local) << key;
            EXPECT_EQ(grant.window_patterns, (std::vector<std::string> { "main", "workspace-*" })) << key;
            EXPECT_TRUE(grant.webview_patterns.empty()) << key;
        }
    }
}

TEST(PermissionTable, decides_by_window_label_origin_and_exact_key)
{
    auto table = config::build_permission_table();
    struct Case {
        char const* key;
        char const* window;
        bool local;
        bool permitted;
    };
    // "workspace-" passes because the star also matches an empty run. "main" with local false
    // fails because every grant demands a local origin.
    Case const cases[] = {
        { "plugin:window|show", "main", true, true },
        { "plugin:window|show", "workspace-3f2a", true, true },
        { "plugin:window|show", "workspace-", true, true },
        // The label "workspace" lacks the dash the pattern needs.
        { "plugin:window|show", "workspace", true, false },
        { "plugin:window|show", "other", true, false },
        { "plugin:window|show", "main", false, false },
        { "plugin:window|set_size", "main", true, false },
        { "plugin:window|hide", "main", true, false },
        { "plugin:window|center", "main", true, false },
        { "plugin:window|create", "main", true, false },
        { "plugin:window|start_dragging", "main", true, true },
        { "plugin:window|set_title", "main", true, true },
        { "plugin:window|internal_toggle_maximize", "main", true, true },
        { "plugin:webview|create_webview_window", "main", true, true },
        { "plugin:webview|create_webview", "main", true, false },
        { "plugin:opener|open_url", "main", true, true },
        { "plugin:opener|open_path", "main", true, false },
        { "plugin:app|app_show", "main", true, false },
        { "plugin:sql|execute", "workspace-1", true, true },
        { "plugin:fs|start_accessing_security_scoped_resource", "main", true, false },
        // Keys compare with their letter case.
        { "plugin:SQL|load", "main", true, false },
        { "plugin:sql|Load", "main", true, false },
    };
    // The window label fills both of the first two Caller fields.
    for (auto const& row : cases)
        EXPECT_EQ(config::decide(table, row.key, Caller { row.window, row.window, row.local, {} }).permitted, row.permitted) << row.key << " from " << row.window;
}

TEST(PermissionTable, scopes_the_file_system_to_five_folders_and_the_opener_to_four_schemes)
{
    auto table = config::build_permission_table();
    // The 28 entries hold only ten distinct paths, so several entries repeat a path.
    auto const& fs = table.service_scopes.at("fs");
    EXPECT_EQ(fs.allow.size(), 28u);
    EXPECT_TRUE(fs.deny.empty());
    std::set<std::string> distinct;
    for (auto const& value : fs.allow)
        distinct.insert(value.at("path").get<std::string>());
    EXPECT_EQ(distinct, (std::set<std::string> { "$HOME", "$HOME/**", "$DOCUMENT", "$DOCUMENT/**", "$DESKTOP", "$DESKTOP/**", "$DOWNLOAD", "$DOWNLOAD/**", "$TEMP", "$TEMP/**" }));
    auto const& opener = table.service_scopes.at("opener");
    // Only the first and last schemes are checked here. The router test below shows that http and
    // tel URLs pass too.
    ASSERT_EQ(opener.allow.size(), 4u);
    EXPECT_EQ(opener.allow[0], (json::Json { { "url", "mailto:*" } }));
    EXPECT_EQ(opener.allow[3], (json::Json { { "url", "https://*" } }));
}

// Matching is anchored at both ends: "*a*b" fails on "xxaxxbc" because nothing consumes the
// trailing c.
TEST(PermissionTable, glob_star_matches_any_run_of_characters)
{
    struct Case {
        char const* pattern;
        char const* text;
        bool matches;
    };
    Case const cases[] = {
        { "workspace-*", "workspace-abc", true },
        { "workspace-*", "workspace-", true },
        { "workspace-*", "workspaces-abc", false },
        { "main", "main", true },
        { "main", "mainx", false },
        { "https://*", "https://example.com/a?b", true },
        { "https://*", "http://example.com", false },
        { "*a*b", "xxaxxb", true },
        { "*a*b", "xxaxxbc", false },
    };
    for (auto const& row : cases)
        EXPECT_EQ(config::glob_matches(row.pattern, row.text), row.matches) << row.pattern << " ~ " << row.text;
}

TEST_F(Router, refuses_other_windows_with_the_acl_text_and_runs_nothing)
{
    // Atomic, so the count reads correctly even if the router runs the handler on another thread.
    std::atomic<int> calls { 0 };
    // Registers a handler that counts its calls and resolves, so the count shows whether a call
    // got past the permission check.
    services::register_command("plugin:dialog|message", [&](Invocation invocation) {
        ++calls;
        invocation.reply(Reply::resolve("true"));
    });
    EXPECT_TRUE(route("plugin:dialog|message", "main").resolved);
    EXPECT_TRUE(route("plugin:dialog|message", "workspace-x").resolved);
    EXPECT_EQ(calls.load(), 2);

    // The count staying at 2 after both refusals shows that the handler never ran.
    auto refused = route("plugin:dialog|message", "other");
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(refused.text, "Command plugin:dialog|message not allowed by ACL");
    // A remote page in the main window is refused with the same text as an ungranted window.
    auto remote = route("plugin:dialog|message", "main", false);
    EXPECT_EQ(remote.text, "Command plugin:dialog|message not allowed by ACL");
    EXPECT_EQ(calls.load(), 2);
}

// The window "other" has no grant, yet execute_request reaches the dispatcher because app commands
// are not checked against the table.
TEST_F(Router, passes_native_commands_from_local_pages_of_any_window_to_the_dispatcher)
{
    // The dispatcher's own rejection shows the call reached it.
    auto reached = route("execute_request", "other");
    EXPECT_EQ(reached.text, "invalid args `payload` for command `execute_request`: command execute_request missing required key payload");
    // A remote origin is still refused for native commands.
    EXPECT_EQ(route("execute_request", "main", false).text, "Command execute_request not allowed by ACL");
    // Command lookup is case-sensitive, so the wrong case reads as not found rather than refused.
    EXPECT_EQ(route("Execute_request", "main").text, "Command Execute_request not found");
}

TEST_F(Router, answers_not_found_for_a_permitted_key_without_a_command)
{
    // The key is permitted but no command is registered under it. The not-found text names only
    // the part after the pipe.
    EXPECT_EQ(route("plugin:fs|scope-app-index", "main").text, "Command scope-app-index not found");
    EXPECT_EQ(route("plugin:fs|scope-app-recursive", "workspace-1").text, "Command scope-app-recursive not found");
}

TEST_F(Router, refuses_everything_without_an_installed_table)
{
    // With no table installed, even a key granted to main is refused.
    config::set_active_permissions(nullptr);
    EXPECT_EQ(route("plugin:window|show", "main").text, "Command plugin:window|show not allowed by ACL");
}

TEST_F(Router, opener_checks_its_scope_and_records_in_test_mode)
{
    // Record mode keeps the URLs in a list instead of launching anything.
    services::opener::register_opener_service(services::opener::Launch::Record);
    struct Case {
        char const* url;
        char const* refusal;
    };
    Case const cases[] = {
        { "https://example.com/docs", nullptr },
        { "http://localhost:8080/", nullptr },
        { "mailto:someone@example.com", nullptr },
        { "tel:+123", nullptr },
        { "file:///etc/passwd", "Not allowed to open url file:///etc/passwd" },
        { "ftp://example.com/", "Not allowed to open url ftp://example.com/" },
    };
    for (auto const& row : cases) {
        auto answer = route("plugin:opener|open_url", "main", true, { { "url", row.url } });
        if (row.refusal)
            EXPECT_EQ(answer.text, row.refusal) << row.url;
        else
            EXPECT_TRUE(answer.resolved) << row.url << ": " << answer.text;
    }
    // When a program is named, the refusal text ends with " with " and that name.
    EXPECT_EQ(route("plugin:opener|open_url", "main", true, { { "url", "ftp://x/" }, { "with", "firefox" } }).text, "Not allowed to open url ftp://x/ with firefox");
    // Only the four accepted URLs are recorded, in call order. The refused ones never reached the
    // launch step.
    EXPECT_EQ(services::opener::recorded_openings(), (std::vector<std::string> { "https://example.com/docs", "http://localhost:8080/", "mailto:someone@example.com", "tel:+123" }));
}

}
}
