#pragma once

#include <functional>
#include <string>

namespace korvane::services {

// Services that hold state per page (open transactions, watches, file
// handles) register here; the host calls notify_page_gone when a window's
// page unloads, reloads or its window closes.
using PageGoneHandler = std::function<void(std::string const& window_label)>;

void add_page_gone_handler(PageGoneHandler handler);
void notify_page_gone(std::string const& window_label);

}
