// Placeholder until the real implementation lands.
#include "system_stats/system_stats.h"
namespace korvane::system_stats {
SystemStats get_system_stats() { return {}; }
json::OrderedJson to_json(SystemStats const&) { return {}; }
}
