#include "config/permission_table.h"
#include "fixtures/serve_process.h"
#include "host/command_router.h"
#include "services/opener/opener_service.h"
#include "support/process/web_process_environment.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

namespace korvane {
namespace {

using namespace korvane::testing;
namespace fs = std::filesystem;

std::string read_text(fs::path const& path)
{
    std::ifstream file(path);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::set<std::string> entries(fs::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Programs that would run if the opener let a caller pick one: each appends
// "NAME ARGUMENTS" to one log and does nothing else. "sh" and "firefox" sit
// on PATH, and "http:/x" in the working folder is what `sh http://x` runs.
class Markers {
public:
    Markers()
    {
        auto root = fs::path(std::getenv("HOME")).parent_path();
        m_bin = root / "bin";
        m_entries = root / "entries";
        m_work = root / "work";
        m_log = root / "markers.log";
        fs::create_directories(m_bin);
        fs::create_directories(m_entries);
        fs::create_directories(m_work / "http:");
        for (auto const* name : { "sh", "marker", "firefox", "chromium", "xdg-open" })
            write_script(m_bin / name, std::string(name) + " on PATH");
        write_script(m_work / "http:" / "x", "http:/x in the working folder");
        write_script(m_entries / "firefox", "firefox entry");
        write_script(m_entries / "handler", "handler entry");
        setenv("PATH", (m_bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    }

    fs::path const& bin() const { return m_bin; }
    fs::path const& entries_folder() const { return m_entries; }
    fs::path const& work() const { return m_work; }
    std::string log() const { return read_text(m_log); }

    // Waits for the launched programs to have written `lines` lines.
    std::string wait_for_lines(std::size_t lines) const
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            auto text = log();
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines || std::chrono::steady_clock::now() > deadline)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    void write_script(fs::path const& path, std::string const& name)
    {
        std::ofstream(path) << "#!/bin/sh\nprintf '%s %s\\n' '" << name << "' \"$*\" >> '" << m_log.string() << "'\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path m_bin;
    fs::path m_entries;
    fs::path m_work;
    fs::path m_log;
};

std::string refusal(std::string const& url, std::string const& with) { return "Not allowed to open url " + url + " with " + with; }

// What a caller could try to name instead of a browser, with the marker
// each would have run.
std::vector<std::string> hostile_programs(Markers const& markers)
{
    return { "sh", (markers.bin() / "marker").string(), "../x", "./x", "http:/x", "marker", "xdg-open", "firefox.desktop", "firefox --private-window", "FIREFOX", "" };
}

TEST(OpenerHardening, the_served_host_refuses_every_program_but_a_named_browser_before_anything_runs)
{
    Markers markers;
    ServeProcess server(markers.work());
    auto open = [&](std::string const& url, std::string const& with) {
        return invoke(server, { { "cmd", "plugin:opener|open_url" }, { "args", { { "url", url }, { "with", with } } } });
    };
    for (auto const& with : hostile_programs(markers))
        EXPECT_EQ(open("http://x", with), (Json { { "ok", false }, { "error", refusal("http://x", with) } })) << with;
    // An address outside the scope is refused whatever it is opened with.
    EXPECT_EQ(open("file:///etc/passwd", "firefox"), (Json { { "ok", false }, { "error", refusal("file:///etc/passwd", "firefox") } }));
    EXPECT_EQ(open("https://example.com/", "firefox"), (Json { { "ok", true }, { "value", nullptr } }));
    EXPECT_EQ(markers.log(), "");
    EXPECT_EQ(entries(markers.work()), std::set<std::string> { "http:" });
}

// The desktop launch path, in this process: a browser's desktop entry and
// the default handler of http links come from a data folder of the test.
class DesktopLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto root = fs::path(std::getenv("HOME")).parent_path();
        // The machine's own entries (a real chromium among them) stay out of reach.
        fs::create_directories(root / "system-data");
        setenv("XDG_DATA_DIRS", (root / "system-data").c_str(), 1);
        // Without a session bus, so nothing is handed to another process.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("GIO_USE_VFS", "local", 1);
        auto applications = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
        fs::create_directories(applications);
        write_entry(applications / "firefox.desktop", "Firefox", m_markers.entries_folder() / "firefox");
        write_entry(applications / "handler.desktop", "Handler", m_markers.entries_folder() / "handler");
        std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=handler.desktop\n";

        m_previous_folder = fs::current_path();
        fs::current_path(m_markers.work());
        m_table = config::build_permission_table();
        config::set_active_permissions(&m_table);
        services::opener::register_opener_service(services::opener::Launch::System);
    }

    void TearDown() override
    {
        config::set_active_permissions(nullptr);
        fs::current_path(m_previous_folder);
    }

    static void write_entry(fs::path const& path, std::string const& name, fs::path const& program)
    {
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program.string()
                            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    }

    // One call as the main window's page makes it, through the permission check.
    static std::pair<bool, std::string> open(json::Json arguments)
    {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto future = promise->get_future();
        Invocation invocation;
        invocation.command = "plugin:opener|open_url";
        invocation.arguments = std::move(arguments);
        invocation.window_label = "main";
        invocation.reply = [promise](Reply reply) { promise->set_value(std::move(reply)); };
        host::route_command(std::move(invocation), { "main", true });
        auto reply = future.get();
        if (reply.is_resolve())
            return { true, reply.json_text };
        return { false, json::Json::parse(reply.json_text).get<std::string>() };
    }

    Markers m_markers;
    fs::path m_previous_folder;
    config::PermissionTable m_table;
};

TEST_F(DesktopLaunch, only_a_desktop_entry_decides_what_runs)
{
    for (auto const& with : hostile_programs(m_markers))
        EXPECT_EQ(open({ { "url", "http://x" }, { "with", with } }), std::make_pair(false, refusal("http://x", with))) << with;
    // A listed browser without a desktop entry is not looked for on PATH.
    EXPECT_EQ(open({ { "url", "http://x" }, { "with", "chromium" } }), std::make_pair(false, std::string("No desktop entry chromium.desktop is installed")));

    EXPECT_EQ(open({ { "url", "http://x/named" }, { "with", "firefox" } }), std::make_pair(true, std::string("null")));
    // The entry was started after every refusal, so once it has written its
    // line the log holds all that ran.
    EXPECT_EQ(m_markers.wait_for_lines(1), "firefox entry http://x/named\n");
    EXPECT_EQ(entries(m_markers.work()), std::set<std::string> { "http:" });
}

TEST_F(DesktopLaunch, a_browser_starts_without_what_was_set_for_the_web_processes_only)
{
    // As the host sets them without a GPU: our EGL vendor and Mesa's GLX kept indirect.
    process::set_for_web_processes("__EGL_VENDOR_LIBRARY_FILENAMES", "/run/vendor.json");
    process::set_for_web_processes("LIBGL_ALWAYS_INDIRECT", "1");
    setenv("KORVANE_OTHER_SETTING", "kept", 1);
    auto const log = fs::path(std::getenv("HOME")).parent_path() / "environment.log";
    auto const program = m_markers.entries_folder() / "environment";
    std::ofstream(program) << "#!/bin/sh\necho \"${__EGL_VENDOR_LIBRARY_FILENAMES-unset} ${LIBGL_ALWAYS_INDIRECT-unset} ${KORVANE_OTHER_SETTING-unset}\" >> '"
                           << log.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    write_entry(fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "firefox.desktop", "Firefox", program);

    EXPECT_EQ(open({ { "url", "http://x/environment" }, { "with", "firefox" } }), std::make_pair(true, std::string("null")));
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_text(log).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_text(log), "unset unset kept\n");
    // The host's own environment still has them, for WebKit's next process.
    EXPECT_STREQ(std::getenv("LIBGL_ALWAYS_INDIRECT"), "1");
}

TEST_F(DesktopLaunch, without_a_program_the_desktop_default_handler_opens_the_link)
{
    auto const opened = open({ { "url", "http://x/default" } });
    if (!opened.first)
        GTEST_SKIP() << "the desktop's default handler is not reachable here: " << opened.second;
    EXPECT_EQ(opened.second, "null");
    EXPECT_EQ(m_markers.wait_for_lines(1), "handler entry http://x/default\n");
}
}
}
