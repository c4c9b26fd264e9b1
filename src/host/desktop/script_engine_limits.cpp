#include "host/desktop/script_engine_limits.h"

#include "support/process/web_process_environment.h"

#include <cstdlib>

namespace korvane::host::desktop {

namespace {

constexpr char const* limit_variable = "JSC_maximumFTLCandidateBytecodeCost";
// Above the page's hot helpers (a few hundred bytecodes), below the
// framework's dispatchers (about 5,000 and 7,000).
constexpr char const* limit = "4000";

}

void limit_top_tier_to_smaller_functions()
{
    if (auto const* set = std::getenv(limit_variable); set && *set)
        return;
    process::set_for_web_processes(limit_variable, limit);
}

std::string top_tier_limit()
{
    auto const* value = std::getenv(limit_variable);
    return value && *value ? value : limit;
}

}
