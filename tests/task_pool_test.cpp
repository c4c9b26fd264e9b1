#include "support/tasks/task_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::tasks {
namespace {

using namespace std::chrono_literals;

// Every task of a burst waits until the whole burst has started, so a task
// left in the queue behind a busy worker holds the others up until the time-out.
// Bursts grow so that each one finds fewer waiting workers than it has tasks,
// and some start while the last burst's workers are still finishing, others once they sleep.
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
        // Lets the workers of this burst go idle; nothing to wait for.
        std::this_thread::sleep_for(round.pause_after);
    }
}

// Tasks handed to idle workers from several threads at once, while other
// workers are just finishing: none may be lost or run twice.
TEST(TaskPool, tasks_spawned_from_many_threads_at_once_each_run_exactly_once)
{
    struct Round {
        int threads;
        int tasks_per_thread;
        // Each task spawns one more from inside the pool.
        bool nested;
    };
    Round const rounds[] = { { 1, 2000, false }, { 8, 500, false }, { 8, 200, true }, { 32, 50, true } };
    for (auto const& round : rounds) {
        auto const total = std::size_t(round.threads) * std::size_t(round.tasks_per_thread);
        std::vector<std::atomic<int>> runs(total * (round.nested ? 2 : 1));
        std::vector<std::thread> spawners;
        for (int thread = 0; thread < round.threads; ++thread) {
            spawners.emplace_back([&, thread] {
                for (int i = 0; i < round.tasks_per_thread; ++i) {
                    auto const slot = std::size_t(thread) * std::size_t(round.tasks_per_thread) + std::size_t(i);
                    spawn([&, slot] {
                        ++runs[slot];
                        if (round.nested)
                            spawn([&, slot] { ++runs[total + slot]; });
                    });
                }
            });
        }
        for (auto& spawner : spawners)
            spawner.join();
        wait_idle();
        int wrong = 0;
        for (auto const& count : runs)
            wrong += count.load() != 1;
        EXPECT_EQ(wrong, 0) << round.threads << " threads of " << round.tasks_per_thread << " tasks";
    }
}

}
}
