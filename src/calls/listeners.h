#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace korvane::services {

// Callbacks installed at start-up and called from any thread. Each call runs
// on a copy of the list taken under the lock, so a callback may install
// another without deadlocking.
template<typename... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    void add(Listener listener)
    {
        std::lock_guard lock(mutex_);
        listeners_.push_back(std::move(listener));
    }

    void notify(Args const&... args) const
    {
        std::vector<Listener> current;
        {
            std::lock_guard lock(mutex_);
            current = listeners_;
        }
        for (auto const& listener : current)
            listener(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
};

}
