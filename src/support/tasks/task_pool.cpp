#include "support/tasks/task_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::tasks {

namespace {

constexpr unsigned max_workers = 1024;
constexpr auto idle_retire_after = std::chrono::seconds(10);

// A worker with nothing to do sleeps on its own condition variable until a
// task is handed to it or it retires; it never polls. Tasks go to the worker
// that went idle last, so back-to-back calls (a page sending requests one
// after another) keep meeting the same warm thread, while the others stay
// asleep until their turn to retire.
class Pool {
public:
    void submit(std::function<void()> task)
    {
        std::unique_lock lock(m_mutex);
        ++m_pending;
        if (!m_idle.empty()) {
            auto* idle = m_idle.back();
            m_idle.pop_back();
            idle->task = std::move(task);
            // Under the lock: once it is released the worker may run the
            // task, go idle and retire, and its condition variable with it.
            idle->wake.notify_one();
            return;
        }
        // At the cap the task waits for the first worker to finish.
        if (m_workers >= max_workers) {
            m_queue.push_back(std::move(task));
            return;
        }
        ++m_workers;
        lock.unlock();
        std::thread([this, task = std::move(task)]() mutable { work(std::move(task)); }).detach();
    }

    void wait_idle()
    {
        std::unique_lock lock(m_mutex);
        m_all_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    struct Idle {
        std::condition_variable wake;
        std::function<void()> task;
    };

    // Called with the lock held after a task ran; false when the worker retires.
    bool next(std::unique_lock<std::mutex>& lock, Idle& self, std::function<void()>& task)
    {
        if (!m_queue.empty()) {
            task = std::move(m_queue.front());
            m_queue.pop_front();
            return true;
        }
        m_idle.push_back(&self);
        bool handed = self.wake.wait_for(lock, idle_retire_after, [&] { return self.task != nullptr; });
        if (!handed) {
            // No submit took us off the idle list, or the task would be there.
            std::erase(m_idle, &self);
            --m_workers;
            return false;
        }
        task = std::move(self.task);
        self.task = nullptr;
        return true;
    }

    void work(std::function<void()> task)
    {
        Idle self;
        std::unique_lock lock(m_mutex, std::defer_lock);
        for (;;) {
            task();
            task = nullptr;
            lock.lock();
            if (--m_pending == 0)
                m_all_done.notify_all();
            if (!next(lock, self, task))
                return;
            lock.unlock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_all_done;
    // Sleeping workers, the one that went idle last at the back.
    std::vector<Idle*> m_idle;
    // Only used while every worker up to the cap is busy.
    std::deque<std::function<void()>> m_queue;
    unsigned m_workers = 0;
    unsigned long m_pending = 0;
};

Pool& pool()
{
    // Never destroyed: detached workers may still touch it while the process exits.
    static Pool* instance = new Pool;
    return *instance;
}

}

void spawn(std::function<void()> task) { pool().submit(std::move(task)); }

void spawn_blocking(std::function<void()> task) { pool().submit(std::move(task)); }

void wait_idle() { pool().wait_idle(); }

void run_side_by_side(size_t count, size_t width, std::function<void(size_t)> const& work)
{
    std::atomic<size_t> next { 0 };
    auto drain = [&] {
        for (auto index = next++; index < count; index = next++)
            work(index);
    };
    std::vector<std::jthread> helpers;
    auto threads = std::min(count, width);
    for (size_t started = 1; started < threads; ++started)
        helpers.emplace_back(drain);
    drain();
}

}
