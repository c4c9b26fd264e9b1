#include "support/tasks/task_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace korvane::tasks {

namespace {

constexpr unsigned max_workers = 1024;
constexpr auto idle_retire_after = std::chrono::seconds(10);
// A worker that just finished polls briefly before sleeping: back-to-back
// calls (a page sending requests one after another) then reach a thread that
// is already running, with no wake-up and no system call on either side.
constexpr auto spin_before_sleep = std::chrono::microseconds(200);

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Every queued task must have a worker on its way to it, or it would wait
// behind whatever the busy workers are doing. `m_coming` counts the workers
// that will look at the queue again without being told: those spinning,
// those already woken, and those just started. A submit that finds more
// tasks queued than that wakes a sleeper or starts a new worker.
class Pool {
public:
    void submit(std::function<void()> task)
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back(std::move(task));
        m_queued.store(m_queue.size(), std::memory_order_release);
        ++m_pending;
        if (m_queue.size() <= m_coming)
            return;
        if (m_sleeping > 0) {
            --m_sleeping;
            ++m_wake_ups;
            ++m_coming;
            lock.unlock();
            m_wake.notify_one();
            return;
        }
        // At the cap the task waits for the first worker to finish.
        if (m_workers >= max_workers)
            return;
        ++m_workers;
        ++m_coming;
        lock.unlock();
        std::thread([this] { work(); }).detach();
    }

    void wait_idle()
    {
        std::unique_lock lock(m_mutex);
        m_all_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    // Called with the lock held by a worker counted in `m_coming`; false
    // when the worker retires.
    bool take(std::unique_lock<std::mutex>& lock, std::function<void()>& task)
    {
        --m_coming;
        if (m_queue.empty()) {
            ++m_coming;
            lock.unlock();
            spin();
            lock.lock();
            --m_coming;
        }
        while (m_queue.empty()) {
            ++m_sleeping;
            bool woke = m_wake.wait_for(lock, idle_retire_after, [this] { return m_wake_ups > 0; });
            if (!woke) {
                // Nobody counted on this worker: a submit that did has taken it off `m_sleeping`.
                --m_sleeping;
                --m_workers;
                return false;
            }
            // The submit that woke us counted us as coming and took us off `m_sleeping`.
            --m_wake_ups;
            --m_coming;
        }
        task = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        return true;
    }

    void spin()
    {
        auto until = std::chrono::steady_clock::now() + spin_before_sleep;
        for (unsigned round = 1;; ++round) {
            if (m_queued.load(std::memory_order_acquire) > 0)
                return;
            relax();
            // Reading the clock costs more than a pause; look every so often.
            if (round % 64 == 0) {
                if (std::chrono::steady_clock::now() >= until)
                    return;
                // Let another thread of this core (the caller, woken here) run first.
                std::this_thread::yield();
            }
        }
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        std::function<void()> task;
        while (take(lock, task)) {
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            ++m_coming;
            if (--m_pending == 0)
                m_all_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_all_done;
    std::deque<std::function<void()>> m_queue;
    // The queue's length, for spinning workers to watch without the lock.
    std::atomic<std::size_t> m_queued { 0 };
    unsigned m_workers = 0;
    unsigned m_coming = 0;
    // Asleep and not yet woken.
    unsigned m_sleeping = 0;
    // Wake-ups sent and not yet taken by a sleeper.
    unsigned m_wake_ups = 0;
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
