#pragma once

#include <string>
#include <vector>

namespace korvane::services::opener {

enum class Launch {
    // Hand links to the desktop's default applications.
    System,
    // `korvane --serve`: remember what would have been opened instead.
    Record,
};

// `plugin:opener|open_url` {"url","with"?} within the opener scope of the
// active permission table, `with` naming one of a few browsers started
// through their desktop entries ("Not allowed to open url U [with W]"
// otherwise, before anything runs), and `reveal_item_in_dir` {"paths"}.
void register_opener_service(Launch launch);

// What the Record mode was asked to open, in order ("with" programs as
// "URL with PROGRAM"; revealed paths as "reveal:PATH").
std::vector<std::string> recorded_openings();

// Whether `url` lies within the active opener scope.
bool is_url_allowed(std::string const& url);

}
