#pragma once

#include "services/sql/database.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane::sql {

// The one thread that owns one connection. Jobs run in the order they were
// posted, so the statements of one handle (a BEGIN, its writes and the
// COMMIT) always meet the same connection in call order.
class ConnectionWorker : public std::enable_shared_from_this<ConnectionWorker> {
public:
    // The slot is empty until an opening job fills it, and after a close.
    using Job = std::function<void(std::optional<Database>& database)>;

    static std::shared_ptr<ConnectionWorker> start();

    // Never blocks on SQLite. A job posted after the worker stopped runs at
    // once, with an empty slot, so it still answers its caller.
    void post(Job job);
    // Runs `job`, then rolls back an open transaction, closes the connection
    // and ends the thread once the jobs posted before it have run.
    void post_close(Job job);

private:
    ConnectionWorker() = default;
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closing = false;
    bool m_stopped = false;
    std::optional<Database> m_database;
};

}
