#pragma once

#include "support/json/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// One answer to one command call: a resolution carrying JSON text, or a
// rejection carrying JSON text (for rejections, always a JSON string).
struct Reply {
    enum class Kind {
        Resolve,
        Reject,
    };
    Kind kind;
    std::string json_text;

    static Reply resolve(std::string json_text) { return { Kind::Resolve, std::move(json_text) }; }
    static Reply reject(std::string const& message) { return { Kind::Reject, json::to_compact_text(json::Json(message)) }; }
    bool is_resolve() const { return kind == Kind::Resolve; }
};

// May be called from any thread, exactly once.
using ReplyChannel = std::function<void(Reply)>;

// What the dispatcher may ask of the web view that made a call.
class CallingWebView {
public:
    virtual ~CallingWebView() = default;
    // False when the web view is not the web view of a window of its own.
    virtual bool is_window_web_view() const = 0;
    // Nothing when the host cannot tell.
    virtual std::optional<bool> are_devtools_open() const = 0;
    virtual void open_devtools() = 0;
    virtual void close_devtools() = 0;
};

struct Invocation {
    std::string command;
    json::Json arguments = json::Json::object();
    // The call carried raw bytes instead of a JSON object.
    bool has_bytes_payload = false;
    // Set when the arguments sent were not taken (they nested too deep): the
    // detail of the refusal. `arguments` is then empty, and the call is
    // refused with the invalid-args text once its command is found and
    // permitted; nothing runs.
    std::optional<std::string> refused_arguments;
    std::string window_label = "main";
    // Null for callers without a web view (the test transport's headless windows).
    std::shared_ptr<CallingWebView> web_view;
    // Set by a caller that blocks its own thread until the reply comes (the
    // test transport's connection threads): a command that would run as a
    // task then runs on that thread, sparing the hand-off to a worker and back.
    bool caller_waits = false;
    ReplyChannel reply;
};

}
