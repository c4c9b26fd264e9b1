/*
 * Holds one process-wide list of page-gone handlers, made on first use; a notification passes the
 * window label to every handler added so far.
 */
#include "calls/page_lifecycle.h"

#include "calls/listeners.h"

namespace korvane::services {

namespace {

Listeners<std::string const&>& handlers()
{
    static Listeners<std::string const&> instance;
    return instance;
}

}

void add_page_gone_handler(PageGoneHandler handler)
{
    handlers().add(std::move(handler));
}

void notify_page_gone(std::string const& window_label)
{
    handlers().notify(window_label);
}

}
