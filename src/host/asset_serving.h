#pragma once

#include "config/asset_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::host {

struct AssetResponse {
    int status = 200;
    std::string media_type;
    // Besides the media type, only the script worker's files carry a content
    // security policy (`script_worker_policy`).
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

// The folder of the script worker and the policy its files are served with.
inline constexpr std::string_view script_worker_prefix = "/script-worker/";
extern std::string_view const script_worker_policy;

// Answers one request of a page to the host's origin from the asset table,
// for the custom scheme and the test transport alike. `request_target` is
// the request's path with its query and fragment, which play no part.
AssetResponse serve_asset(config::AssetTable const& assets, std::string_view request_target);

// The steps of the lookup, exposed for tests.
// The requested path: query and fragment cut, one trailing "/" removed,
// percent-escapes decoded (invalid UTF-8 → U+FFFD), one leading "/" removed,
// empty → "index.html".
std::string requested_path(std::string_view request_target);
// "/" + the segments split at "/" or "\", without empty and "." segments.
std::string asset_key(std::string_view requested_path);
// From the requested path and the content that answered.
std::string media_type_for(std::string_view requested_path, std::span<std::uint8_t const> content);

}
