#include "host/serve/event_hub.h"

#include <chrono>

namespace korvane::host::serve {

using json::Json;

std::shared_ptr<EventHub::Subscriber> EventHub::subscribe()
{
    auto subscriber = std::make_shared<Subscriber>();
    std::lock_guard lock(m_mutex);
    m_subscribers.push_back(subscriber);
    return subscriber;
}

void EventHub::unsubscribe(std::shared_ptr<Subscriber> const& subscriber)
{
    std::lock_guard lock(m_mutex);
    m_subscribers.remove(subscriber);
}

void EventHub::publish(services::HostEvent const& event)
{
    Json window = event.window_label.empty() ? Json(nullptr) : Json(event.window_label);
    auto line = "data: " + json::to_compact_text(Json { { "window", window }, { "event", event.event }, { "payload", event.payload } }) + "\n\n";
    std::lock_guard lock(m_mutex);
    for (auto const& subscriber : m_subscribers) {
        std::lock_guard inner(subscriber->mutex);
        // A stream that stopped reading is cut off rather than left to grow without bound.
        if (subscriber->lines.size() >= max_queued)
            subscriber->closed = true;
        else
            subscriber->lines.push_back(line);
        subscriber->wake.notify_one();
    }
}

void stream_events(EventHub& hub, std::shared_ptr<EventHub::Subscriber> const& subscriber, StreamWriter& writer)
{
    // A first comment tells the client that the stream is subscribed.
    bool open = writer.write(": connected\n\n");
    while (open) {
        std::string pending;
        {
            std::unique_lock lock(subscriber->mutex);
            subscriber->wake.wait_for(lock, std::chrono::seconds(15), [&] { return !subscriber->lines.empty() || subscriber->closed; });
            if (subscriber->closed)
                break;
            while (!subscriber->lines.empty()) {
                pending += subscriber->lines.front();
                subscriber->lines.pop_front();
            }
        }
        // An idle stream still gets a comment now and then, so a client that
        // went away is noticed.
        open = writer.write(pending.empty() ? std::string(": keep-alive\n\n") : pending);
    }
    hub.unsubscribe(subscriber);
}

}
