#pragma once

#include "host/asset_serving.h"

namespace korvane::host::desktop {

// A small stand-in page for builds made without the front end: it shows and
// focuses its window and a start-up splash that it then dismisses, so a
// window still opens and the bridge is exercised.
AssetResponse builtin_page_response();

}
