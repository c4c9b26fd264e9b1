/*
 * Keeps one process-wide list of event sinks, made on first use; each emitted event goes to every
 * sink installed so far.
 */
#include "calls/host_events.h"

#include "calls/listeners.h"

namespace korvane::services {

namespace {

Listeners<HostEvent>& sinks()
{
    static Listeners<HostEvent> instance;
    return instance;
}

}

void add_event_sink(EventSink sink)
{
    sinks().add(std::move(sink));
}

void emit_event(HostEvent event)
{
    sinks().notify(event);
}

}
