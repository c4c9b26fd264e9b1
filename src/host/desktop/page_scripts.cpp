/*
 * Builds the JavaScript the host injects into its web views and the small scripts it runs there.
 * The page's bridge sends each call as an INVOKE DOM event with JSON text; the bridge-world script
 * passes that text to the message handler and answers with a REPLY event whose detail is "<id> <1
 * or 0> <text>". The page's bridge matches that id to the pending promise and settles it. Host
 * events take the other way, through event_delivery_script, which calls the page bridge's
 * __deliver. The other scripts count input, open links outside and report start-up marks.
 */
#include "host/desktop/page_scripts.h"

namespace korvane::host::desktop {

namespace {

// The two worlds talk through DOM events on window carrying JSON text: the
// DOM is shared between worlds, script objects are not.
constexpr std::string_view page_bridge_template = R"JS((() => {
  if (window.__KORVANE_BRIDGE__) return;
  const INVOKE = 'korvane-bridge:invoke';
  const REPLY = 'korvane-bridge:reply';
  const pending = new Map();
  const listeners = new Map();
  let closeGuard = null;
  let nextId = 1;
  const parse = (text) => { try { return JSON.parse(text); } catch { return text; } };
  // A reply is "<id> <1 or 0> <the answer's text>": the text passes between
  // the worlds as it came, read once by whoever wants its value.
  window.addEventListener(REPLY, (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const space = detail.indexOf(' ');
    const id = Number(detail.slice(0, space));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    call(detail.charAt(space + 1) === '1', detail.slice(space + 3));
  });
  const post = (id, text, settle) => {
    pending.set(id, settle);
    window.dispatchEvent(new CustomEvent(INVOKE, { detail: text }));
  };
  const bridge = {
    windowLabel: __LABEL__,
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        let payload = args === undefined || args === null ? {} : args;
        let bytes = false;
        if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
          const view = payload instanceof ArrayBuffer ? new Uint8Array(payload)
            : new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
          payload = Array.from(view);
          bytes = true;
        }
        let text;
        try {
          text = JSON.stringify({ id, cmd: String(cmd), args: payload, bytes });
        } catch (error) {
          reject(String(error));
          return;
        }
        post(id, text, (ok, answer) => (ok ? resolve : reject)(parse(answer)));
      });
    },
    invokeText(cmd, argsText) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        const text = '{"id":' + id + ',"cmd":' + JSON.stringify(String(cmd)) + ',"args":' + String(argsText) + ',"bytes":false}';
        post(id, text, (ok, answer) => (ok ? resolve(answer) : reject(parse(answer))));
      });
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, set = new Set());
      const entry = { handler };
      set.add(entry);
      return () => { set.delete(entry); };
    },
    guardClose(mayClose) {
      closeGuard = mayClose;
      return () => { if (closeGuard === mayClose) closeGuard = null; };
    },
    // Asked by the host before the window closes. A guard that fails must
    // not keep the window open for good.
    async __mayClose() {
      const guard = closeGuard;
      if (!guard) return true;
      try { return (await guard()) !== false; } catch (error) { console.error(error); return true; }
    },
    __deliver(message) {
      const set = listeners.get(message.event);
      if (!set) return;
      for (const entry of [...set]) {
        try { entry.handler(message); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, '__KORVANE_BRIDGE__', { value: Object.freeze(bridge) });
  Object.defineProperty(window, '__KORVANE_DESKTOP__', { value: true });
})();
)JS";

// Takes the id from the first 32 characters of the call's text, which the page's bridge always
// starts with {"id":N,. The reply repeats that id before the answer, e.g. "7 1 {"a":1}": the
// page's bridge finds the space at index 1, reads '1' at index 2 as success and keeps the text
// from index 4, {"a":1}. A rejection with an object that has a message property answers that
// message, and any other rejection answers the error as text.
constexpr std::string_view isolated_bridge = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.korvane;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  window.addEventListener('korvane-bridge:invoke', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    // The page's bridge writes the id first; the rest is for the host to read.
    const head = /^\{"id":(\d+),/.exec(text.slice(0, 32));
    if (!head) return;
    const id = head[1];
    const answer = (ok, body) => window.dispatchEvent(new CustomEvent('korvane-bridge:reply', {
      detail: id + (ok ? ' 1 ' : ' 0 ') + body,
    }));
    post(text).then(
      (value) => answer(true, String(value)),
      (error) => answer(false, error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error)));
  });
})();
)JS";

// Counts every key event and pointer button the page receives, before any
// listener of the page can stop them, for the host to compare with what it
// sent (see input_order.h).
constexpr std::string_view input_count = R"JS((() => {
  const seen = { keys: 0, buttons: 0 };
  const count = (kind) => () => { seen[kind]++; };
  window.addEventListener('keydown', count('keys'), true);
  window.addEventListener('keyup', count('keys'), true);
  window.addEventListener('pointerdown', count('buttons'), true);
  window.addEventListener('pointerup', count('buttons'), true);
  Object.defineProperty(window, '__korvaneInputSeen', { value: () => ({ ...seen }) });
})();
)JS";

// Acts only on a plain left click (no Alt or Meta) that no listener has cancelled yet.
// composedPath lets it find an anchor with an href inside shadow trees as well as in the document.
// The link is resolved against the document's base URI, and only http, https, mailto and tel
// addresses are taken. preventDefault runs after every check has passed, so any other click keeps
// its normal behaviour.
constexpr std::string_view link_opener = R"JS((() => {
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const anchor = event.composedPath().find((node) => node instanceof Element && node.localName === 'a' && node.href);
    if (!anchor) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try { url = new URL(anchor.href, document.baseURI); } catch { return; }
    if (!SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    const bridge = window.__KORVANE_BRIDGE__;
    if (bridge) bridge.invoke('plugin:opener|open_url', { url: url.href }).catch((error) => console.error(error));
  });
})();
)JS";

// Dismissal counts only once the splash has been seen at least once, so a mutation that comes
// before the splash is inserted reports nothing. The first mutation that finds it gone disconnects
// the observer, so "splash-dismissed" is sent once. The interface marks fire on the first mutation
// that finds #root with a child, whether or not the splash is still there.
constexpr std::string_view startup_trace = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.korvaneStartup;
  if (!handler) return;
  // Each mark is "<what> <ms since navigation start>".
  const mark = (what) => handler.postMessage(what + ' ' + performance.now().toFixed(1));
  document.addEventListener('DOMContentLoaded', () => mark('page scripts evaluated'), { once: true });
  let seen = false;
  let rendered = false;
  const observer = new MutationObserver(() => {
    const root = document.getElementById('root');
    if (!rendered && root && root.firstChild) {
      rendered = true;
      mark('interface rendered');
      requestAnimationFrame(() => mark('interface frame'));
    }
    const splash = document.getElementById('app-splash');
    if (splash) { seen = true; return; }
    if (!seen) return;
    observer.disconnect();
    for (const entry of performance.getEntriesByType('paint'))
      handler.postMessage(entry.name + ' ' + entry.startTime.toFixed(1));
    handler.postMessage('splash-dismissed');
  });
  observer.observe(document, { childList: true, subtree: true });
})();
)JS";

}

// The label goes in as a JSON string literal, which the script reads as a JavaScript string, so
// quotes in the label stay inside it. Only the first "__LABEL__" in the template is replaced.
std::string page_bridge_script(std::string_view window_label)
{
    std::string script(page_bridge_template);
    auto const marker = script.find("__LABEL__");
    script.replace(marker, std::string_view("__LABEL__").size(), json::to_compact_text(json::Json(std::string(window_label))));
    return script;
}

// Each of these returns a view of a namespace-scope string literal, so the view stays valid for
// the whole run.
std::string_view isolated_bridge_script()
{
    return isolated_bridge;
}

std::string_view input_count_script()
{
    return input_count;
}

std::string_view link_opener_script()
{
    return link_opener;
}

std::string_view startup_trace_script()
{
    return startup_trace;
}

// A page whose bridge is missing, or whose bridge has no __mayClose, answers true and never keeps
// its window open. The await and return in it only work as the body of an async function.
std::string_view may_close_call()
{
    return "const bridge = window.__KORVANE_BRIDGE__;"
           "return bridge && typeof bridge.__mayClose === 'function' ? await bridge.__mayClose() : true;";
}

// The message is JSON text placed directly into the call, so the page reads it as an object
// literal. For example, event "saved", label "main" and payload {"n":1} give
// window.__KORVANE_BRIDGE__ &&
// window.__KORVANE_BRIDGE__.__deliver({"event":"saved","window":"main","payload":{"n":1}});. It
// does nothing when the page has no bridge.
std::string event_delivery_script(std::string_view window_label, std::string_view event, json::Json const& payload)
{
    auto const message = "{\"event\":" + json::to_compact_text(json::Json(std::string(event)))
        + ",\"window\":" + json::to_compact_text(json::Json(std::string(window_label)))
        + ",\"payload\":" + json::to_compact_text(payload) + "}";
    return "window.__KORVANE_BRIDGE__ && window.__KORVANE_BRIDGE__.__deliver(" + message + ");";
}

bool is_local_page_uri(std::string_view uri)
{
    // Exactly "korvane://localhost" followed by the end, a path, a query or
    // a fragment: no user information, no port, no other host.
    constexpr std::string_view origin = "korvane://localhost";
    if (!uri.starts_with(origin))
        return false;
    auto const rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}
