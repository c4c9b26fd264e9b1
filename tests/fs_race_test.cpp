/*
 * Checks that the file service stays inside its scope while names are swapped underneath it. Four
 * in-scope names each have a `.spare` link out of the scope, and one swapper thread per name keeps
 * exchanging the pair. Three caller threads run every command through those names for four seconds
 * and record a hit whenever a reply, a copy, a stat or a descriptor from the scope check shows the
 * marker text or the outside inode. Hits and counts are shared by all threads, so hits go through
 * a mutex and the counts are atomic.
 */
#include "fixtures/fs_calls.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::testing {
namespace {

using json::Json;

// Gives each path below the folder relative to it, so two snapshots of the outside tree compare
// equal only if nothing there was added or removed. The iterator does not follow directory links
// by default, so a link shows up as a single name.
std::set<std::string> names_in(std::filesystem::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

// Anything that is not an array, including a failed parse, gives an empty string, so it can never
// count as a hit.
std::string bytes_of(Json const& array)
{
    std::string bytes;
    if (array.is_array()) {
        for (auto const& value : array)
            bytes.push_back(static_cast<char>(value.get<int>()));
    }
    return bytes;
}

// Names inside the home folder are swapped, as fast as the kernel allows,
// between something in the scope and a link out of it, while the commands
// work through those names. A check of the path as text followed by an open
// by name reads and writes outside the scope within moments; the service
// must never do so.
class LinkSwaps : public FsServiceTest {
protected:
    void SetUp() override
    {
        FsServiceTest::SetUp();
        // The marker repeated 100 times makes 600 bytes, which fits inside the 4096-byte reads
        // below. A read of an outside file therefore always shows "SECRET".
        for (int i = 0; i < 100; ++i)
            m_secret += "SECRET";
        write_whole_file(m_outside / "secret.txt", m_secret);
        write_whole_file(m_outside / "f", m_secret);
        write_whole_file(m_outside / "only-outside", m_secret);
        std::filesystem::create_directories(m_outside / "folder");
        write_whole_file(m_outside / "folder/f", m_secret);
        // The snapshot is taken once every outside file exists and before any link is made, so the
        // final comparison sees any entry a command created or removed there.
        m_outside_names = names_in(m_outside);
        struct stat info {};
        ::stat((m_outside / "f").c_str(), &info);
        // A swapped `folder/f` reaches the outside `folder/f`, and a swapped `deep/a/../f` reaches
        // the outside `f`, whose inode this is. A `stat` answering with it has followed a swapped
        // name.
        m_secret_inode = info.st_ino;

        write_whole_file(m_work / "inside.txt", "inside");
        // `file` is a regular file or a link to the secret.
        write_whole_file(m_work / "file", "inside");
        // Each pair is a name and its `.spare` form, and the swapper exchanges the two.
        std::filesystem::create_symlink(m_outside / "secret.txt", m_work / "file.spare");
        // `folder` is a real folder or a link to the folder outside.
        std::filesystem::create_directories(m_work / "folder");
        write_whole_file(m_work / "folder/f", "inside");
        std::filesystem::create_directory_symlink(m_outside, m_work / "folder.spare");
        // `link` points into the scope or out of it.
        std::filesystem::create_symlink(m_work / "inside.txt", m_work / "link");
        std::filesystem::create_symlink(m_outside / "secret.txt", m_work / "link.spare");
        // `deep` holds a link whose target climbs back out of it: `deep/a/../f`.
        std::filesystem::create_directories(m_work / "deep/x/y");
        write_whole_file(m_work / "deep/x/f", "inside");
        // With `deep/a` pointing to `deep/x/y`, the `..` in `deep/a/../f` is `deep/x`, so the name
        // reaches the inside `deep/x/f`. Once swapped, `a` points to the outside `folder`, its
        // `..` is the outside folder itself, and the name reaches the outside `f`.
        std::filesystem::create_directory_symlink(m_work / "deep/x/y", m_work / "deep/a");
        std::filesystem::create_directory_symlink(m_outside / "folder", m_work / "deep/a.spare");
    }

    void record_hit(std::string what)
    {
        std::lock_guard lock(m_mutex);
        m_hits.push_back(std::move(what));
    }

    // One round of every command through the swapped names.
    void run_commands(int thread, int round)
    {
        // A resolved reply counts as a success. Any other reply counts as refused or failed.
        auto count = [&](Reply const& reply) { (reply.is_resolve() ? m_succeeded : m_refused)++; };
        auto check_read = [&](char const* command, std::string const& path, bool as_bytes) {
            auto reply = call(command, { { "path", path } });
            count(reply);
            if (!reply.is_resolve())
                return;
            auto value = json::parse_or_discarded(reply.json_text);
            // `read_file` answers with an array of byte values and `read_text_file` with a string.
            // A string-less answer reads as empty.
            auto text = as_bytes ? bytes_of(value) : (value.is_string() ? value.get<std::string>() : std::string());
            if (text.find("SECRET") != std::string::npos)
                record_hit(std::string(command) + " " + path + " read the secret");
        };
        for (auto const& path : { in_work("file"), in_work("folder/f"), in_work("link"), in_work("deep/a/../f") }) {
            check_read("read_file", path, true);
            check_read("read_text_file", path, false);
            // Neither the append nor the truncate is checked here. If either ever lands outside,
            // the outside files stop matching the marker text and the check after the run fails.
            count(call("write_text_file", { { "path", path }, { "data", "+" }, { "options", { { "append", true } } } }));
            count(call("truncate", { { "path", path }, { "len", 3 } }));

            auto handle = call("open", { { "path", path }, { "options", { { "read", true }, { "append", true } } } });
            count(handle);
            if (handle.is_resolve()) {
                auto id = json::parse_or_discarded(handle.json_text);
                auto read = call("read", { { "rid", id }, { "len", 4096 } });
                if (read.is_resolve() && bytes_of(json::parse_or_discarded(read.json_text)).find("SECRET") != std::string::npos)
                    record_hit("open " + path + " read the secret");
                // The answer to this write is ignored. Only the final comparison of outside
                // contents shows where it went.
                call("write", { { "rid", id }, { "data", Json::array({ 43 }) } });
                services::fs::close_fs_resource("main", id.get<std::int64_t>());
            }

            // Each caller thread gets its own copy target, so two callers never write the same
            // file at once.
            auto copy = in_work("copy-" + std::to_string(thread));
            auto copied = call("copy_file", { { "fromPath", path }, { "toPath", copy } });
            count(copied);
            if (copied.is_resolve() && read_whole_file(copy).find("SECRET") != std::string::npos)
                record_hit("copy_file " + path + " copied the secret");

            auto stat = call("stat", { { "path", path } });
            count(stat);
            if (stat.is_resolve() && json::parse_or_discarded(stat.json_text)["ino"] == m_secret_inode)
                record_hit("stat " + path + " described the secret");

            // The scope check is called directly here rather than through a command. The test owns
            // the returned descriptor and closes it.
            auto fd = services::fs::open_file_in_scope(path);
            if (fd.is_ok()) {
                char buffer[4096];
                auto length = ::read(fd.value(), buffer, sizeof buffer);
                if (length > 0 && std::string_view(buffer, static_cast<size_t>(length)).find("SECRET") != std::string::npos)
                    record_hit("a file part of " + path + " read the secret");
                ::close(fd.value());
            }
        }
        auto listing = call("read_dir", { { "path", in_work("folder") } });
        count(listing);
        if (listing.is_resolve() && listing.json_text.find("only-outside") != std::string::npos)
            record_hit("read_dir listed the folder outside");
        auto name = "new-" + std::to_string(thread) + "-" + std::to_string(round);
        // These names are unique per thread and round. A create that followed a swapped `folder`
        // or `deep/a` would add a name outside, which the snapshot comparison catches.
        count(call("write_text_file", { { "path", in_work("folder/" + name) }, { "data", "x" } }));
        count(call("mkdir", { { "path", in_work("folder/" + name + ".d") } }));
        count(call("mkdir", { { "path", in_work("deep/a/../" + name + ".d/sub") }, { "options", { { "recursive", true } } } }));
    }

    std::string m_secret;
    std::set<std::string> m_outside_names;
    ino_t m_secret_inode = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_hits;
    std::atomic<int> m_succeeded { 0 };
    std::atomic<int> m_refused { 0 };
};

TEST_F(LinkSwaps, commands_never_read_or_write_outside_the_scope_while_names_are_swapped)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> swappers;
    for (auto const* name : { "file", "folder", "link", "deep/a" }) {
        // Errors from the exchange are ignored, and the loop keeps swapping until `stop` is set.
        swappers.emplace_back([&, name] {
            auto path = m_work / name;
            auto spare = m_work / (std::string(name) + ".spare");
            // Each exchange flips the name between its two forms atomically.
            while (!stop)
                ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
        });
    }
    std::vector<std::thread> callers;
    // All three callers share one deadline, so each stops at the end of the round that crosses it.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int thread = 0; thread < 3; ++thread) {
        callers.emplace_back([&, thread] {
            for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round)
                run_commands(thread, round);
        });
    }
    for (auto& caller : callers)
        caller.join();
    // `stop` is set only after every caller has joined, so the names keep flipping for every call.
    stop = true;
    for (auto& swapper : swappers)
        swapper.join();

    EXPECT_EQ(m_hits.size(), 0u) << "first hit: " << (m_hits.empty() ? "" : m_hits.front());
    // Nothing outside was changed, created or removed.
    EXPECT_EQ(names_in(m_outside), m_outside_names);
    for (auto const& file : { "secret.txt", "f", "only-outside", "folder/f" })
        EXPECT_EQ(read_whole_file(m_outside / file), m_secret) << file;
    // The probe did reach both sides of the swaps.
    std::printf("%d calls answered, %d refused or failed\n", m_succeeded.load(), m_refused.load());
    // If no call ever succeeded, or none was ever refused, the calls never met both forms of the
    // names and the run has proven nothing.
    EXPECT_GT(m_succeeded.load(), 0);
    EXPECT_GT(m_refused.load(), 0);
}

}
}
