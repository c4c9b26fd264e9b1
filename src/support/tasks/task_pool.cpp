#include "support/tasks/task_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvane::tasks {

namespace {

constexpr unsigned max_workers = 1024;
constexpr auto idle_retire_after = std::chrono::seconds(10);
// A worker that just finished polls briefly before sleeping: back-to-back
// calls (a page sending requests one after another) then skip the cost of
// waking a sleeping thread.
constexpr auto spin_before_sleep = std::chrono::microseconds(200);

class Pool {
public:
    void submit(std::function<void()> task)
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back(std::move(task));
        m_queued.fetch_add(1, std::memory_order_release);
        ++m_pending;
        if (m_idle > 0 || m_workers >= max_workers) {
            m_wake.notify_one();
            return;
        }
        ++m_workers;
        std::thread([this] { work(); }).detach();
    }

    void wait_idle()
    {
        std::unique_lock lock(m_mutex);
        m_all_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_queue.empty()) {
                lock.unlock();
                auto spin_until = std::chrono::steady_clock::now() + spin_before_sleep;
                while (m_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < spin_until)
                    std::this_thread::yield();
                lock.lock();
            }
            if (m_queue.empty()) {
                ++m_idle;
                bool woke = m_wake.wait_for(lock, idle_retire_after, [this] { return !m_queue.empty(); });
                --m_idle;
                if (!woke) {
                    --m_workers;
                    return;
                }
            }
            auto task = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            if (--m_pending == 0)
                m_all_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_all_done;
    std::deque<std::function<void()>> m_queue;
    std::atomic<std::size_t> m_queued { 0 };
    unsigned m_workers = 0;
    unsigned m_idle = 0;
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

}
