/*
 * Holds a fixed HTML page as a raw string and builds an HTML asset response from it. The page's
 * script asks the bridge, if one is present, to show and then focus the window, ignoring any
 * failure. It removes the splash element after two animation frames, so the splash stays up until
 * the page has been painted.
 */
#include "host/desktop/builtin_page.h"

#include <string_view>

namespace korvane::host::desktop {

namespace {

constexpr std::string_view page = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="UTF-8">
<title>Korvane</title>
<style>
html, body { margin: 0; height: 100%; background: #0a0a0a; color: #f5f5f5; font-family: system-ui, sans-serif; }
main { height: 100%; display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 12px; }
.mark { width: 96px; height: 96px; border-radius: 50%; background: radial-gradient(circle, #e85a4f 0%, #cc1c39 60%, #1c77cc 100%); }
h1 { margin: 0; font-size: 1.2rem; letter-spacing: 0.04em; }
p { margin: 0; color: #a3a3a3; font-size: 0.8125rem; }
#app-splash { position: fixed; inset: 0; background: #0a0a0a; display: flex; align-items: center; justify-content: center; color: #737373; }
</style>
</head>
<body>
<div id="app-splash" role="status" aria-busy="true">Starting up…</div>
<main>
<div class="mark"></div>
<h1>Korvane</h1>
<p>The interface is not part of this build.</p>
</main>
<script>
const bridge = window.__KORVANE_BRIDGE__;
if (bridge) {
  bridge.invoke('plugin:window|show').then(() => bridge.invoke('plugin:window|set_focus')).catch(() => {});
}
requestAnimationFrame(() => requestAnimationFrame(() => document.getElementById('app-splash').remove()));
</script>
</body>
</html>
)HTML";

}

AssetResponse builtin_page_response()
{
    AssetResponse response;
    // The media type and the Content-Type header both say text/html. finish_page_request applies
    // the content type and the header list separately.
    response.media_type = "text/html";
    response.headers.emplace_back("Content-Type", "text/html");
    // The literal's bytes are copied into the response body, which the caller then takes over.
    response.body.assign(page.begin(), page.end());
    return response;
}

}
