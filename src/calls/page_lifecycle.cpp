#include "calls/page_lifecycle.h"

#include <mutex>
#include <vector>

namespace korvane::services {

namespace {

std::mutex handlers_mutex;
std::vector<PageGoneHandler>& handlers()
{
    static std::vector<PageGoneHandler> instance;
    return instance;
}

}

void add_page_gone_handler(PageGoneHandler handler)
{
    std::lock_guard lock(handlers_mutex);
    handlers().push_back(std::move(handler));
}

void notify_page_gone(std::string const& window_label)
{
    std::vector<PageGoneHandler> current;
    {
        std::lock_guard lock(handlers_mutex);
        current = handlers();
    }
    for (auto const& handler : current)
        handler(window_label);
}

}
