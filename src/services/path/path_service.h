#pragma once

namespace korvane::services::path {

// `plugin:path|resolve_directory` {"directory": base-directory name,
// "path"?: a relative path below it}, `resolve` {"paths"}, `join` {"paths"},
// `normalize` {"path"}, `dirname` {"path"}, `basename` {"path","ext"?},
// `extname` {"path"}, `is_absolute` {"path"}. Paths are POSIX paths.
void register_path_service();

}
