/*
 * Keeps one process-wide queue of test answers, taken first in, first out, behind a single mutex,
 * and a separate atomic flag for headless mode.
 */
#include "host/dialog_answers.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace korvane::host::dialog_answers {

namespace {

std::mutex queue_mutex;
// A function-local static, built on first use.
std::deque<json::Json>& queue()
{
    static std::deque<json::Json> instance;
    return instance;
}

std::atomic<bool> headless { false };

}

void push_answers(json::Json const& answers)
{
    std::lock_guard lock(queue_mutex);
    // Anything but an array leaves the queue as it was.
    if (!answers.is_array())
        return;
    for (auto const& answer : answers)
        queue().push_back(answer);
}

std::optional<json::Json> next_answer()
{
    std::lock_guard lock(queue_mutex);
    if (queue().empty())
        return {};
    auto answer = std::move(queue().front());
    queue().pop_front();
    return answer;
}

void clear()
{
    std::lock_guard lock(queue_mutex);
    queue().clear();
}

void set_headless(bool value) { headless.store(value); }

bool is_headless() { return headless.load(); }

}
