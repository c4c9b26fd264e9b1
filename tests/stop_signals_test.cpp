#include "host/serve/stop_signals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

// Stands in for a thread a library starts before main, with no signal blocked.
void* sleep_forever(void* tid_out)
{
    *static_cast<pid_t volatile*>(tid_out) = static_cast<pid_t>(syscall(SYS_gettid));
    for (;;)
        pause();
}

TEST(StopSignals, a_stop_taken_by_a_thread_we_did_not_start_still_ends_the_wait)
{
    for (int signal : { SIGTERM, SIGINT }) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pid_t volatile early_thread = 0;
            pthread_t thread;
            if (pthread_create(&thread, nullptr, sleep_forever, const_cast<pid_t*>(&early_thread)) != 0)
                _exit(3);
            while (early_thread == 0)
                sched_yield();
            host::serve::block_stop_signals();
            // Aimed at that thread, so it is the one that takes it.
            syscall(SYS_tgkill, getpid(), early_thread, signal);
            host::serve::wait_for_stop_signal();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " ended the process: " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}
}
