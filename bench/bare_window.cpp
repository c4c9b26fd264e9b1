// The desktop program with a bare page in place of ours: the same start-up,
// host, window, web view, bridge and WebKit set-up, serving one page of plain
// markup with a text field and no script bundle. bench/startup.py and
// bench/desktop-input.py run it beside build/korvane, so what the platform
// costs on this machine (WebKit's processes, GTK, the host) prints beside
// what our page adds to it.
//
// The page does what ours must at the least: it shows and focuses its
// window, dismisses a splash as ours does (two frames, then the 200 ms fade),
// and sends the field's address through execute_request on Ctrl+Enter.
//
// It lives beside build/korvane, where the host looks for its EGL vendor.

#include "app/run.h"
#include "brotli_text.h"

#include <string_view>

namespace {

constexpr std::string_view page = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Korvane</title>
<style>
html, body { margin: 0; height: 100%; background: #0a0a0a; color: #e5e5e5; font: 14px ui-sans-serif, system-ui, sans-serif; }
#app-splash { position: fixed; inset: 0; z-index: 99999; display: flex; align-items: center; justify-content: center;
  background: #0a0a0a; color: #a3a3a3; opacity: 1; transition: opacity 200ms ease, visibility 200ms ease; }
#app-splash.app-splash-exit { opacity: 0; visibility: hidden; pointer-events: none; }
#url { position: absolute; left: 330px; top: 92px; width: 700px; height: 32px; box-sizing: border-box; padding: 0 8px;
  border: 1px solid #404040; border-radius: 6px; background: #171717; color: #e5e5e5; font: inherit; }
</style>
</head>
<body>
<div id="app-splash" role="status" aria-busy="true"><p id="app-splash-status">Starting up…</p></div>
<div id="root"></div>
<script src="/bare.js"></script>
</body>
</html>
)HTML";

constexpr std::string_view script = R"JS(const bridge = window.__KORVANE_BRIDGE__;
bridge.invoke("plugin:window|show", { label: "main" }).catch(() => {});
bridge.invoke("plugin:window|set_focus", { label: "main" }).catch(() => {});
const field = document.createElement("input");
field.id = "url";
field.spellcheck = false;
field.setAttribute("aria-label", "Request URL");
document.getElementById("root").append(field);
field.focus();
field.addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || !event.ctrlKey) return;
  const payload = { method: "GET", url: field.value, headers: [], body_type: "none", ignore_ssl: false };
  bridge.invoke("execute_request", { payload }).catch((error) => console.error(error));
});
requestAnimationFrame(() => requestAnimationFrame(() => {
  const splash = document.getElementById("app-splash");
  splash.setAttribute("aria-busy", "false");
  splash.classList.add("app-splash-exit");
  setTimeout(() => splash.remove(), 200);
}));
)JS";

}

int main()
{
    // The table points into these; they live as long as the process.
    static auto const stored_page = korvane::bench::brotli(page);
    static auto const stored_script = korvane::bench::brotli(script);
    korvane::RunOptions options;
    options.assets = [] {
        korvane::config::AssetTableDescription assets;
        // In key order, as the build step writes them.
        assets.entries.push_back({ "/bare.js", stored_script });
        assets.entries.push_back({ "/index.html", stored_page });
        return assets;
    };
    korvane::run(options);
}
