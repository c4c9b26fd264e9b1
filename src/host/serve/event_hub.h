#pragma once

#include "calls/host_events.h"
#include "host/serve/http_server.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace korvane::host::serve {

// Fans host events out to every open event stream.
class EventHub {
public:
    struct Subscriber {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> lines;
        bool closed = false;
    };

    std::shared_ptr<Subscriber> subscribe();
    void unsubscribe(std::shared_ptr<Subscriber> const& subscriber);
    // Callable from any thread.
    void publish(services::HostEvent const& event);

private:
    static constexpr size_t max_queued = 10'000;
    std::mutex m_mutex;
    std::list<std::shared_ptr<Subscriber>> m_subscribers;
};

// Writes the subscriber's events as server-sent events until the client
// goes away or the hub cuts the stream off, then unsubscribes.
void stream_events(EventHub& hub, std::shared_ptr<EventHub::Subscriber> const& subscriber, StreamWriter& writer);

}
