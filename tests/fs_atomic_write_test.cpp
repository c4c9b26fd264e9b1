#include "fixtures/fs_calls.h"
#include "fixtures/writer_process.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace korvane::testing {
namespace {

using AtomicWrite = FsServiceTest;

TEST_F(AtomicWrite, a_writer_killed_at_any_moment_leaves_the_old_or_the_new_content_whole)
{
    constexpr size_t size = 4 << 20;
    auto target = m_work / "big.bin";
    write_whole_file(target, std::string(size, 'a'));
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> pause_us(0, 40000);
    for (int round = 0; round < 8; ++round) {
        WriterProcess writer(target.string(), size);
        ASSERT_TRUE(writer.wait_for_first_write());
        // Random on purpose: the kill should land in a different phase of
        // the write (filling, syncing, renaming) each round.
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        EXPECT_TRUE(writer.kill_now());
        auto content = read_whole_file(target);
        ASSERT_EQ(content.size(), size) << "round " << round;
        char first = content[0];
        EXPECT_TRUE(first == 'a' || first == 'b');
        EXPECT_EQ(content.find_first_not_of(first), std::string::npos) << "round " << round << ": mixed content";
    }
}

TEST_F(AtomicWrite, a_write_that_fails_midway_leaves_the_target_and_no_temporary_file)
{
    auto target = m_work / "keep.txt";
    write_whole_file(target, "old");
    // A file-size limit makes the write fail after its first bytes, as a full disk would.
    struct rlimit original {};
    ::getrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = original;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failure = error("write_text_file", { { "path", target.string() }, { "data", std::string(4096, 'n') } });
    ::setrlimit(RLIMIT_FSIZE, &original);
    EXPECT_EQ(failure, "EFBIG: File too large");
    EXPECT_EQ(read_whole_file(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_work), {}), 1);
}

TEST_F(AtomicWrite, the_next_write_removes_what_a_killed_writer_left_and_nothing_else)
{
    constexpr size_t size = 4 << 20;
    auto target = m_work / "big.bin";
    write_whole_file(target, std::string(size, 'a'));
    auto left = leave_a_temporary_file(target, size);
    ASSERT_FALSE(left.empty()) << "no writer was killed while its temporary file existed";

    // A writer still at work holds the lock of its temporary file.
    auto live = m_work / ".big.bin.tmp-Live01";
    write_whole_file(live, "live");
    int live_fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live_fd, LOCK_EX), 0);
    // Names that only resemble the pattern, or belong to another target, and
    // a link that matches it, are not the writer's to remove.
    std::set<std::string> const resembling = { ".big.bin.tmp-short", ".big.bin.tmp-toolong", ".big.bin.tmp-ab_cd!", ".other.tmp-ABCDEF", "big.bin.tmp-ABCDEF", ".big.bin.tmp-" };
    for (auto const& name : resembling)
        write_whole_file(m_work / name, "keep");
    std::filesystem::create_symlink(m_outside / "absent", m_work / ".big.bin.tmp-Link01");

    ok("write_text_file", { { "path", target.string() }, { "data", "new" } });
    EXPECT_EQ(read_whole_file(target), "new");
    EXPECT_EQ(temporary_files_beside(target), (std::set<std::string> { ".big.bin.tmp-", ".big.bin.tmp-Link01", ".big.bin.tmp-Live01", ".big.bin.tmp-ab_cd!", ".big.bin.tmp-short", ".big.bin.tmp-toolong" }));
    for (auto const& name : resembling)
        EXPECT_EQ(read_whole_file(m_work / name), "keep") << name;
    EXPECT_EQ(read_whole_file(live), "live");

    // Once its writer is gone, the next write removes that one as well.
    ::close(live_fd);
    ok("write_text_file", { { "path", target.string() }, { "data", "newer" } });
    EXPECT_FALSE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::is_symlink(m_work / ".big.bin.tmp-Link01"));
}

}
}
