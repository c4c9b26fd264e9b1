#include "support/tasks/task_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvane::tasks {
namespace {

using namespace std::chrono_literals;

// Every task of a burst waits until the whole burst has started, so a task
// left in the queue behind a busy worker holds the others up until the time-out.
// Bursts grow so that each one finds fewer waiting workers than it has tasks,
// and some start while the last burst's workers still spin, others once they sleep.
TEST(TaskPool, a_burst_of_tasks_that_wait_for_each_other_all_run_at_once)
{
    struct Round {
        int tasks;
        std::chrono::milliseconds pause_after;
    };
    Round const rounds[] = { { 4, 0ms }, { 16, 0ms }, { 40, 20ms }, { 100, 20ms }, { 30, 0ms }, { 160, 0ms } };
    for (auto const& round : rounds) {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        std::atomic<int> stuck = 0;
        for (int i = 0; i < round.tasks; ++i) {
            spawn([&] {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                if (!changed.wait_for(lock, 10s, [&] { return started == round.tasks; }))
                    ++stuck;
            });
        }
        wait_idle();
        EXPECT_EQ(stuck.load(), 0) << round.tasks << " tasks";
        // Lets the workers of this burst go from spinning to sleeping; nothing to wait for.
        std::this_thread::sleep_for(round.pause_after);
    }
}

}
}
