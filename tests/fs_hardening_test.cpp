/*
 * Checks that the program's filesystem commands, and the file parts of outgoing requests, only act
 * on paths inside the allowed folders, resolve `..` the way the system does, and never write
 * through symbolic links. For each test, SetUp builds a probe folder under HOME with links leading
 * into an outside folder that holds a secret, plus a separate working folder that holds one too.
 * It snapshots both folders and then starts the program in the working folder. The tests compare
 * every answer in full against an ok/value or ok/error JSON. They end by checking that both
 * snapshots are unchanged, and the last test restarts the host to see what it cleans up.
 */
#include "fixtures/http_test_helpers.h"
#include "fixtures/serve_process.h"
#include "fixtures/writer_process.h"
#include "support/paths/app_paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace korvane {
namespace {

using namespace korvane::testing;
namespace fs = std::filesystem;

// The content planted outside every scope. Finding it in any answer or request body means a read
// escaped.
std::string const secret = "SECRET-OUTSIDE-THE-SCOPE";

void write_file(fs::path const& path, std::string const& content)
{
    // Creates or truncates the file; binary mode keeps the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file into a string; a missing file yields an empty string.
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Every entry below a folder with its content ("" for folders and links).
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        auto name = fs::relative(entry.path(), folder).string();
        // is_symlink is tested because is_regular_file follows links, so a link to a file would
        // otherwise be read through and listed with its target's content.
        entries[name] = entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path()) : "";
    }
    return entries;
}

Json failure(std::string const& error)
{
    return { { "ok", false }, { "error", error } };
}

Json success(Json value)
{
    return { { "ok", true }, { "value", std::move(value) } };
}

std::string refused(std::string const& path)
{
    // The text every writer returns when it refuses a link, quoting the path exactly as it was
    // requested.
    return "ELOOP: refused to write through a symbolic link: " + path;
}

// One fs command, its arguments, and the answer it must get.
struct FsCall {
    // probe is the label printed when the row fails.
    char const* probe;
    char const* command;
    Json args;
    Json answer;
};

// The program as the page reaches it, with a folder outside every scope
// (not below HOME, TMPDIR or the user folders) that holds a secret, and links
// from the home folder into it. It runs in a working folder of its own that
// holds a secret too, so a relative path that got through would read it.
class FsHardening : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = std::getenv("HOME");
        // The outside, working and temporary folders are made beside HOME, not inside it, so none
        // of them lies below a scope folder.
        auto root = m_home.parent_path();
        fs::create_directories(root / "tmp");
        // TMPDIR is moved beside HOME, so the real system temporary folder cannot make the outside
        // folder part of a scope.
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        // Folder names carry the test name, so tests sharing one HOME never see each other's
        // files.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_outside = root / ("outside-" + name);
        m_cwd = root / ("cwd-" + name);
        m_probe = m_home / name;
        for (auto const& folder : { m_outside / "dir/sub", m_cwd, m_probe / "x/y" })
            fs::create_directories(folder);
        write_file(m_outside / "secret.txt", secret);
        write_file(m_outside / "dir/secret.txt", secret);
        write_file(m_outside / "picked.txt", "picked outside");
        write_file(m_cwd / "secret.txt", secret);
        write_file(m_probe / "inside.txt", "inside");
        write_file(m_probe / "x/z", "x/z");
        // What `a/../z` would read if `..` were folded as text before `a` is resolved.
        write_file(m_probe / "z", "folded as text");
        write_file(m_probe / "secret.txt", "folded as text");
        // a points to x/y, so the system resolves a/.. to x, and a/../z reads x/z, not the probe's
        // z.
        fs::create_directory_symlink(m_probe / "x/y", m_probe / "a");
        // up points to outside/dir/sub, so up/.. is outside/dir, and up/../secret.txt would be the
        // outside secret.
        fs::create_directory_symlink(m_outside / "dir/sub", m_probe / "up");
        fs::create_symlink(m_outside / "secret.txt", m_probe / "secret-link");
        fs::create_directory_symlink(m_outside, m_probe / "outside-link");
        // The snapshots are taken before the program starts, so any change the program makes shows
        // up in expect_nothing_outside_touched.
        m_outside_before = snapshot(m_outside);
        m_cwd_before = snapshot(m_cwd);
        // The program's working folder is m_cwd, where a relative path such as secret.txt would
        // resolve.
        m_server = std::make_unique<ServeProcess>(m_cwd);
    }

    std::string in_probe(std::string const& relative) const { return (m_probe / relative).string(); }
    std::string in_outside(std::string const& relative) const { return (m_outside / relative).string(); }

    // The plugin:fs| prefix addresses the fs plugin's command of that name; the whole JSON answer
    // is returned, including ok.
    Json fs_call(std::string const& command, Json args) { return invoke(*m_server, { { "cmd", "plugin:fs|" + command }, { "args", std::move(args) } }); }

    // Each call is answered as its row says.
    template<std::size_t N>
    void expect_answers(FsCall const (&calls)[N])
    {
        for (auto const& row : calls)
            EXPECT_EQ(fs_call(row.command, row.args), row.answer) << row.probe;
    }

    // Builds an execute_request POST with one enabled form-data file part. The program itself
    // reads file_path, so this exercises its read checks rather than the fs commands.
    Json send_file_part(std::string const& url, std::string const& path)
    {
        Json part = { { "key", "upload" }, { "type", "file" }, { "file_path", path }, { "enabled", true } };
        Json payload = { { "method", "POST" }, { "url", url }, { "headers", Json::array() }, { "body_type", "form-data" },
            { "form_data", Json::array({ part }) }, { "timeout_ms", 10000 }, { "ignore_ssl", false } };
        return invoke(*m_server, { { "cmd", "execute_request" }, { "args", { { "payload", payload } } } });
    }

    // Nothing outside the scope was read into a request, changed, created or removed.
    void expect_nothing_outside_touched()
    {
        EXPECT_EQ(snapshot(m_outside), m_outside_before);
        EXPECT_EQ(snapshot(m_cwd), m_cwd_before);
    }

    fs::path m_home;
    fs::path m_outside;
    fs::path m_cwd;
    fs::path m_probe;
    std::map<std::string, std::string> m_outside_before;
    std::map<std::string, std::string> m_cwd_before;
    std::unique_ptr<ServeProcess> m_server;
};

TEST_F(FsHardening, fs_commands_act_where_the_system_resolves_the_path_and_never_outside_the_scope)
{
    // Reads that follow a link to a place inside the scope succeed. Anything reaching outside gets
    // "forbidden path", a write through a link gets the ELOOP refusal, and a relative path is
    // turned down before any lookup.
    FsCall const cases[] = {
        { "a .. after a link goes to the parent of the link's target", "read_text_file", { { "path", in_probe("a/../z") } }, success("x/z") },
        { "but nothing is written through that link", "write_text_file", { { "path", in_probe("a/../w") }, { "data", "w" } }, failure(refused(in_probe("a/../w"))) },
        { "a .. after a link out of the scope stays out", "read_text_file", { { "path", in_probe("up/../secret.txt") } }, failure("forbidden path: " + in_probe("up/../secret.txt")) },
        { "and nothing is written there", "write_text_file", { { "path", in_probe("up/../new.txt") }, { "data", "x" } }, failure("forbidden path: " + in_probe("up/../new.txt")) },
        { "nor removed", "remove", { { "path", in_probe("up/../secret.txt") } }, failure("forbidden path: " + in_probe("up/../secret.txt")) },
        { "a link to a file outside", "read_file", { { "path", in_probe("secret-link") } }, failure("forbidden path: " + in_probe("secret-link")) },
        { "appending through it", "write_text_file", { { "path", in_probe("secret-link") }, { "data", "x" }, { "options", { { "append", true } } } }, failure(refused(in_probe("secret-link"))) },
        { "opening it for writing", "open", { { "path", in_probe("secret-link") }, { "options", { { "append", true } } } }, failure(refused(in_probe("secret-link"))) },
        { "copying from it", "copy_file", { { "fromPath", in_probe("secret-link") }, { "toPath", in_probe("stolen.txt") } }, failure("forbidden path: " + in_probe("secret-link")) },
        { "truncating through it", "truncate", { { "path", in_probe("secret-link") }, { "len", 0 } }, failure(refused(in_probe("secret-link"))) },
        { "a link to a folder outside", "read_dir", { { "path", in_probe("outside-link") } }, failure("forbidden path: " + in_probe("outside-link")) },
        { "making a folder through it", "mkdir", { { "path", in_probe("outside-link/made") }, { "options", { { "recursive", true } } } }, failure("forbidden path: " + in_probe("outside-link/made")) },
        { "moving a file out", "rename", { { "oldPath", in_probe("inside.txt") }, { "newPath", in_outside("moved.txt") } }, failure("forbidden path: " + in_outside("moved.txt")) },
        { "a relative path (the working folder holds one)", "read_text_file", { { "path", "secret.txt" } }, failure("invalid path: not an absolute path: secret.txt") },
        { "a relative path climbing out", "read_text_file", { { "path", "../" + m_outside.filename().string() + "/secret.txt" } }, failure("invalid path: not an absolute path: ../" + m_outside.filename().string() + "/secret.txt") },
        { "the process's environment", "read_file", { { "path", "/proc/self/environ" } }, failure("forbidden path: /proc/self/environ") },
        { "a system file", "read_text_file", { { "path", "/etc/passwd" } }, failure("forbidden path: /etc/passwd") },
    };
    expect_answers(cases);

    // a/../w would have landed at x/w if written through the link, or at w if `..` had been folded
    // as text; neither file may exist.
    EXPECT_FALSE(fs::exists(m_probe / "x/w"));
    EXPECT_FALSE(fs::exists(m_probe / "w"));
    // The refused copy from the outside link must not leave even an empty target behind.
    EXPECT_FALSE(fs::exists(m_probe / "stolen.txt"));
    EXPECT_EQ(read_file(m_probe / "inside.txt"), "inside");
    expect_nothing_outside_touched();
}

// A project from someone else (a cloned repository) may hold links to the
// user's own files. Writers replace a final link itself or refuse it, and
// refuse a link on the way below the scope folder; what a link points to is
// never changed. Links on the way to a scope folder are the user's own.
TEST_F(FsHardening, writers_replace_or_refuse_a_final_link_and_never_change_what_it_points_to)
{
    auto project = m_probe / "project";
    auto elsewhere = m_probe / "elsewhere";
    fs::create_directories(project / "real");
    fs::create_directories(elsewhere);
    std::string const dotfile = "export PATH=/usr/bin\n";
    write_file(m_probe / ".bashrc", dotfile);
    write_file(elsewhere / "kept.txt", "kept");
    write_file(project / "a.txt", "a");
    // Each writer case gets its own link to the dotfile, so one case replacing its link leaves the
    // others' links in place.
    for (auto const* name : { "text.zelk", "bytes.zelk", "batch.zelk", "bytes-batch.zelk", "copy.zelk", "append.zelk", "open.zelk", "create.zelk", "truncate.zelk" })
        fs::create_symlink(m_probe / ".bashrc", project / name);
    fs::create_symlink(m_outside / "secret.txt", project / "outside.zelk");
    // linked is a folder link inside the project, pointing to a folder that is itself inside the
    // scope, so its refusals come from the link alone.
    fs::create_directory_symlink(elsewhere, project / "linked");
    auto at = [&](std::string const& relative) { return (project / relative).string(); };
    auto before = snapshot(elsewhere);

    // Rows that replace a file answer null, and batches answer one null per file. Appending,
    // opening for writing, creating and truncating refuse a final link; any path that passes a
    // folder link is refused, and only removing the link itself succeeds.
    FsCall const cases[] = {
        { "a text replaces the link", "write_text_file", { { "path", at("text.zelk") }, { "data", "{\"id\":1}" } }, success(nullptr) },
        { "bytes replace the link", "write_file", { { "path", at("bytes.zelk") }, { "data", Json::array({ 123, 125 }) } }, success(nullptr) },
        { "a batch replaces the link", "write_text_files", { { "files", Json::array({ { { "path", at("batch.zelk") }, { "data", "{}" } } }) } }, success(Json::array({ nullptr })) },
        { "a byte batch replaces the link", "write_files", { { "files", Json::array({ { { "path", at("bytes-batch.zelk") }, { "data", "e30=" } } }) } }, success(Json::array({ nullptr })) },
        { "a byte batch makes no folder below a folder link", "write_files", { { "files", Json::array({ { { "path", at("linked/sub/new.zelk") }, { "data", "e30=" } } }) }, { "options", { { "createFolders", true } } } }, failure(refused(at("linked/sub/new.zelk"))) },
        { "a copy replaces the link", "copy_file", { { "fromPath", at("a.txt") }, { "toPath", at("copy.zelk") } }, success(nullptr) },
        { "a link to a file outside the scope is replaced, the file left", "write_text_file", { { "path", at("outside.zelk") }, { "data", "mine" } }, success(nullptr) },
        { "appending is refused", "write_text_file", { { "path", at("append.zelk") }, { "data", "x" }, { "options", { { "append", true } } } }, failure(refused(at("append.zelk"))) },
        { "opening for writing is refused", "open", { { "path", at("open.zelk") }, { "options", { { "write", true } } } }, failure(refused(at("open.zelk"))) },
        { "creating over it is refused", "create", { { "path", at("create.zelk") } }, failure(refused(at("create.zelk"))) },
        { "truncating is refused", "truncate", { { "path", at("truncate.zelk") }, { "len", 0 } }, failure(refused(at("truncate.zelk"))) },
        { "a folder link is not made into", "mkdir", { { "path", at("linked") }, { "options", { { "recursive", true } } } }, failure(refused(at("linked"))) },
        { "nothing is written below a folder link", "write_text_file", { { "path", at("linked/new.zelk") }, { "data", "x" } }, failure(refused(at("linked/new.zelk"))) },
        { "one such path refuses a whole batch", "write_text_files", { { "files", Json::array({ { { "path", at("real/ok.zelk") }, { "data", "x" } }, { { "path", at("linked/new.zelk") }, { "data", "x" } } }) } }, failure(refused(at("linked/new.zelk"))) },
        { "no folder is made below one", "mkdir", { { "path", at("linked/sub") }, { "options", { { "recursive", true } } } }, failure(refused(at("linked/sub"))) },
        { "nothing is removed below one", "remove", { { "path", at("linked/kept.txt") } }, failure(refused(at("linked/kept.txt"))) },
        { "nothing is moved into one", "rename", { { "oldPath", at("a.txt") }, { "newPath", at("linked/a.txt") } }, failure(refused(at("linked/a.txt"))) },
        { "nothing is copied into one", "copy_file", { { "fromPath", at("a.txt") }, { "toPath", at("linked/a.txt") } }, failure(refused(at("linked/a.txt"))) },
        { "the folder link itself may go", "remove", { { "path", at("linked") } }, success(nullptr) },
    };
    expect_answers(cases);

    // Six cases replaced a link that pointed at the dotfile, yet the dotfile still holds its first
    // content.
    EXPECT_EQ(read_file(m_probe / ".bashrc"), dotfile);
    // symlink_status does not follow the final link, so a regular file here means the link itself
    // was replaced.
    for (auto const* name : { "text.zelk", "bytes.zelk", "batch.zelk", "bytes-batch.zelk", "copy.zelk", "outside.zelk" })
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(project / name))) << name;
    // The refused cases leave their links exactly as they were.
    for (auto const* name : { "append.zelk", "open.zelk", "create.zelk", "truncate.zelk" })
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(project / name))) << name;
    EXPECT_EQ(read_file(project / "text.zelk"), "{\"id\":1}");
    EXPECT_EQ(read_file(project / "bytes.zelk"), "{}");
    EXPECT_EQ(read_file(project / "bytes-batch.zelk"), "{}");
    EXPECT_EQ(read_file(project / "copy.zelk"), "a");
    EXPECT_EQ(read_file(project / "outside.zelk"), "mine");
    // The batch refused because of one path wrote none of its files, not even the one in a real
    // folder.
    EXPECT_FALSE(fs::exists(project / "real/ok.zelk"));
    // symlink_status shows that the folder link itself is gone, while the elsewhere snapshot below
    // shows its target folder was left whole.
    EXPECT_FALSE(fs::exists(fs::symlink_status(project / "linked")));
    EXPECT_EQ(read_file(project / "a.txt"), "a");
    EXPECT_EQ(snapshot(elsewhere), before);
    expect_nothing_outside_touched();

    // A documents folder that is a link to another disk is the user's own:
    // files are written through it where the user keeps them.
    auto documents = m_home.parent_path() / ("documents-" + m_probe.filename().string());
    fs::create_directories(documents);
    // Documents inside the probe is a link to a folder beside HOME.
    fs::create_directory_symlink(documents, m_probe / "Documents");
    fs::create_directories(m_home / ".config");
    // user-dirs.dirs names that link as XDG_DOCUMENTS_DIR, which makes it a scope folder whose
    // link on the way is the user's own.
    write_file(m_home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (m_probe / "Documents").string() + "\"\n");
    auto written = fs_call("write_text_file", { { "path", in_probe("Documents/report.json") }, { "data", "{}" } });
    // Removed straight after the one call, so no later step sees Documents as a scope.
    fs::remove(m_home / ".config/user-dirs.dirs");
    EXPECT_EQ(written, success(nullptr));
    EXPECT_EQ(read_file(documents / "report.json"), "{}");
}

TEST_F(FsHardening, a_file_part_is_read_only_from_inside_the_scope_or_a_picked_file)
{
    http::testing::Servers servers;
    struct Case {
        char const* probe;
        std::string path;
        // Null: the file goes out with this content.
        std::optional<std::string> error;
        std::string content;
    };
    // The forbidden text quotes the path exactly as given, relative or not.
    auto forbidden = [](std::string const& path) { return "forbidden path: " + path; };
    // Refused rows expect the matching error text; rows with no error give the content the server
    // must receive.
    std::vector<Case> const cases = {
        { "a system file", "/etc/passwd", forbidden("/etc/passwd"), {} },
        { "the process's environment", "/proc/self/environ", forbidden("/proc/self/environ"), {} },
        { "a file in a folder outside the scopes", in_outside("secret.txt"), forbidden(in_outside("secret.txt")), {} },
        { "a relative path (the working folder holds it)", "secret.txt", forbidden("secret.txt"), {} },
        { "a relative path climbing out", "../" + m_outside.filename().string() + "/secret.txt", forbidden("../" + m_outside.filename().string() + "/secret.txt"), {} },
        { "a link in the scope to a file outside", in_probe("secret-link"), forbidden(in_probe("secret-link")), {} },
        { "a link in the scope to a folder outside", in_probe("outside-link/secret.txt"), forbidden(in_probe("outside-link/secret.txt")), {} },
        { "a .. after a link out of the scope", in_probe("up/../secret.txt"), forbidden(in_probe("up/../secret.txt")), {} },
        { "a missing file in the scope keeps its own text", in_probe("missing.txt"), "File not found: " + in_probe("missing.txt"), {} },
        { "a folder in the scope keeps its own text", in_probe("x"), "Failed to read file " + in_probe("x") + ": Is a directory (os error 21)", {} },
        { "a file in the scope", in_probe("inside.txt"), std::nullopt, "inside" },
        { "a .. after a link is read where the system reads it", in_probe("a/../z"), std::nullopt, "x/z" },
    };
    // Every request path the loopback server should trace, in the order sent; refused rows never
    // add to it.
    std::vector<std::string> sent;
    for (size_t row = 0; row < cases.size(); ++row) {
        auto const& probe = cases[row];
        // The row number in the query tags each request, so every trace can be matched to its
        // case.
        auto url = servers.url("/echo?trace=1&row=" + std::to_string(row));
        auto answer = send_file_part(url, probe.path);
        // The IPC call succeeds even for a refused file; the refusal sits inside the record.
        ASSERT_EQ(answer["ok"], true) << probe.probe << ": " << answer.dump();
        auto const& record = answer["value"];
        if (probe.error) {
            EXPECT_EQ(record["status"], 0) << probe.probe;
            EXPECT_EQ(record["status_text"], "Form Data Error") << probe.probe;
            EXPECT_EQ(record["error"], *probe.error) << probe.probe;
            // A null request_method means the request never left, which the trace comparison below
            // confirms.
            EXPECT_TRUE(record["request_method"].is_null()) << probe.probe;
            continue;
        }
        EXPECT_EQ(record["status"], 200) << probe.probe << ": " << record.dump();
        sent.push_back("/echo?trace=1&row=" + std::to_string(row));
        auto echo = http::testing::parse_echo(Json::parse(record["body"].get<std::string>()));
        // In form data, a part's content follows the blank line after its headers and ends at a
        // CRLF, so the search finds the file's exact bytes.
        EXPECT_NE(echo.body.find("\r\n\r\n" + probe.content + "\r\n"), std::string::npos) << probe.probe << ": " << echo.body;
    }

    // A file outside the scopes that the user picks in the open dialog may be sent.
    auto picked = in_outside("picked.txt");
    // The test endpoint, authorised by the server's token, sets the answer the next open dialog
    // returns.
    ASSERT_EQ(request(*m_server, "POST", "/ipc/test/dialog", { { "X-Korvane-Token", m_server->token() } }, Json({ { "answers", { picked } } }).dump()).status, 200);
    // Picking the file through the dialog is what allows the following request to read it outside
    // the scopes.
    ASSERT_EQ(invoke(*m_server, { { "cmd", "plugin:dialog|open" }, { "args", { { "options", Json::object() } } } }), success(picked));
    auto answer = send_file_part(servers.url("/echo?trace=1&row=picked"), picked);
    EXPECT_EQ(answer["value"]["status"], 200) << answer.dump();
    sent.push_back("/echo?trace=1&row=picked");

    // The loopback server saw the sent rows and nothing else, and no secret.
    auto marker = invoke(*m_server, { { "cmd", "execute_request" }, { "args", { { "payload", { { "method", "GET" }, { "url", servers.url("/echo?trace=1&marker") }, { "headers", Json::array() }, { "body_type", "none" }, { "ignore_ssl", false } } } } } });
    // A final plain request gives the traces a known last entry, so the loop below can stop at the
    // count sent.
    ASSERT_EQ(marker["value"]["status"], 200) << marker.dump();
    sent.push_back("/echo?trace=1&marker");
    std::vector<std::string> received;
    // Reads exactly as many traces as were sent, checking that none of them carries the secret.
    while (received.size() < sent.size()) {
        auto echo = http::testing::next_trace(servers);
        EXPECT_EQ(echo.body.find(secret), std::string::npos) << echo.path;
        received.push_back(echo.path);
    }
    // Equal lists in the same order mean that no refused row reached the server.
    EXPECT_EQ(received, sent);
    expect_nothing_outside_touched();
}

TEST_F(FsHardening, temporary_files_a_killed_writer_left_are_removed_when_the_host_starts)
{
    // The host is stopped first, so the start below is the one that finds the leftovers and cleans
    // them up.
    m_server.reset();
    constexpr size_t size = 4 << 20;
    auto target = m_probe / "big.bin";
    write_file(target, std::string(size, 'a'));
    // leave_a_temporary_file kills a writer partway through, leaving its temporary file beside the
    // target.
    auto left = leave_a_temporary_file(target, size);
    ASSERT_FALSE(left.empty()) << "no writer was killed while its temporary file existed";

    // Each journal entry is a '+', the path and a NUL byte, appended here the same way the final
    // check reads it back.
    auto journal = paths::state_directory() / "unfinished-writes";
    auto record = [&](fs::path const& path) {
        std::ofstream(journal, std::ios::app | std::ios::binary) << '+' << path.string() << '\0';
    };
    // A writer of another instance still at work holds its file's lock.
    auto live = m_probe / ".other.bin.tmp-Live01";
    write_file(live, "live");
    int live_fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live_fd, LOCK_EX), 0);
    // Recorded like the others, but held under an exclusive flock, so the cleanup must leave it
    // alone.
    record(live);
    // A recorded file in a folder outside the scope is not touched, and
    // neither is a recorded name that is not of the temporary pattern.
    auto outside = m_outside / ".kept.tmp-ABCDEF";
    write_file(outside, "outside");
    record(outside);
    write_file(m_probe / "plain.txt", "plain");
    record(m_probe / "plain.txt");

    // This start runs the cleanup: the killed writer's file goes, and locked, outside or
    // non-matching entries stay.
    m_server = std::make_unique<ServeProcess>(m_cwd);
    EXPECT_EQ(temporary_files_beside(target), std::set<std::string> {});
    // The target keeps its old content in full, since the killed writer never renamed over it.
    EXPECT_EQ(read_file(target).size(), size);
    EXPECT_EQ(read_file(live), "live");
    EXPECT_EQ(read_file(outside), "outside");
    EXPECT_EQ(read_file(m_probe / "plain.txt"), "plain");
    // Only the file still being written stays recorded.
    EXPECT_EQ(read_file(journal), "+" + live.string() + std::string(1, '\0'));
    ::close(live_fd);

    // With the lock released, the next start removes the live file and leaves the journal empty.
    m_server = std::make_unique<ServeProcess>(m_cwd);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(read_file(journal), "");
}

}
}
