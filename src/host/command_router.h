#pragma once

#include "calls/invocation.h"

#include <string>

namespace korvane::host {

// Who made a call, as the host (never the page) determined it.
struct CallOrigin {
    std::string window_label;
    // The call came from the top-level frame of a page served by the host itself.
    bool is_local_page = false;
};

// Every command call of a page passes here: the permission check, then the
// host service or the command dispatcher. Answers through invocation.reply,
// also for refusals ("Command K not allowed by ACL", "Command N not found",
// and "invalid args `args` for command `N`: …" for refused arguments).
void route_command(Invocation invocation, CallOrigin const& origin);

}
