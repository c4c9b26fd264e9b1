#include "fixtures/fs_calls.h"

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::testing {
namespace {

// A writer started as its own process, so it can be killed at any moment.
class WriterProcess {
public:
    WriterProcess(std::string const& path, size_t size)
    {
        int pipe_ends[2];
        EXPECT_EQ(::pipe(pipe_ends), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            auto size_text = std::to_string(size);
            ::execl(FS_WRITE_LOOP, FS_WRITE_LOOP, path.c_str(), size_text.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        m_output = ::fdopen(pipe_ends[0], "r");
    }

    ~WriterProcess()
    {
        kill_now();
        if (m_output)
            std::fclose(m_output);
    }

    // True once the writer reports its first complete write.
    bool wait_for_first_write()
    {
        char line[64];
        return std::fgets(line, sizeof line, m_output) != nullptr;
    }

    // Returns whether the process was still running (killed, not exited).
    bool kill_now()
    {
        if (m_pid <= 0)
            return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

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

}
}
