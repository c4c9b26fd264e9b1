#include "calls/host_events.h"

#include <mutex>
#include <vector>

namespace korvane::services {

namespace {

std::mutex sinks_mutex;
std::vector<EventSink>& sinks()
{
    static std::vector<EventSink> instance;
    return instance;
}

}

void add_event_sink(EventSink sink)
{
    std::lock_guard lock(sinks_mutex);
    sinks().push_back(std::move(sink));
}

void emit_event(HostEvent event)
{
    std::vector<EventSink> current;
    {
        std::lock_guard lock(sinks_mutex);
        current = sinks();
    }
    for (auto const& sink : current)
        sink(event);
}

}
