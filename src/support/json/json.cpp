/*
 * Thin wrappers that fix nlohmann::json's dump and parse options for compact, non-throwing use.
 */
#include "support/json/json.h"

namespace korvane::json {

std::string to_compact_text(Json const& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_compact_text(OrderedJson const& value)
{
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Json parse_or_discarded(std::string_view text)
{
    // No callback and exceptions off, so bad input gives a discarded value.
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

}
