/*
 * Runs the jobs of one connection on a detached thread, which shares a mutex-guarded queue with
 * post() and post_close(). The thread's copy of the shared_ptr keeps the worker alive until the
 * close job has run.
 */
#include "services/sql/connection_worker.h"

#include <thread>

namespace korvane::sql {

std::shared_ptr<ConnectionWorker> ConnectionWorker::start()
{
    std::shared_ptr<ConnectionWorker> worker(new ConnectionWorker);
    std::thread([worker] { worker->work(); }).detach();
    return worker;
}

void ConnectionWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // Once a close is queued, later jobs run at once on the caller's thread with an empty
        // slot, instead of after the close.
        if (!m_stopped && !m_closing) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    std::optional<Database> none;
    job(none);
}

void ConnectionWorker::post_close(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closing && !m_stopped) {
            // The wrapper resets the slot before calling job, so the close job always sees an
            // empty slot.
            m_jobs.push_back([job = std::move(job)](std::optional<Database>& database) {
                if (database)
                    database->roll_back_open_transaction();
                database.reset();
                job(database);
            });
            m_closing = true;
            m_wake.notify_one();
            return;
        }
    }
    std::optional<Database> none;
    job(none);
}

void ConnectionWorker::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_database);
        std::lock_guard lock(m_mutex);
        // Nothing is queued once closing is set, so an empty queue here means the close job has
        // just run.
        if (m_closing && m_jobs.empty()) {
            m_stopped = true;
            return;
        }
    }
}

}
