#include "host/serve/endpoints.h"

#include "host/asset_serving.h"
#include "host/command_router.h"
#include "host/serve/reply_body.h"
#include "host/serve/request_target.h"
#include "host/serve/responses.h"
#include "support/json/message.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace korvane::host::serve {

namespace {

// Where a call's first reply lands for the connection's thread to take. A
// command that runs on that thread replies before the wait, and then neither
// side makes a system call (a promise's once-flag wakes futex waiters every time).
class ReplySlot {
public:
    void put(Reply reply)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_reply)
                return;
            m_reply = std::move(reply);
        }
        m_ready.notify_one();
    }

    Reply take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_reply.has_value(); });
        return std::move(*m_reply);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<Reply> m_reply;
};

}

Endpoints::Endpoints(config::AppContext& context, DialogAnswers& dialog_answers, std::shared_ptr<EventHub> hub)
    : m_context(context)
    , m_dialog_answers(dialog_answers)
    , m_hub(std::move(hub))
{
}

Response Endpoints::handle(Request const& request)
{
    auto path = path_of(request.target);
    if (path == "/ipc/invoke")
        return invoke(request);
    if (path == "/ipc/test/dialog")
        return queue_dialog_answers(request);
    if (path == "/ipc/events")
        return events();
    return asset(request);
}

Response Endpoints::invoke(Request const& request)
{
    auto message = json::parse_message(request.body);
    auto& body = message.members;
    if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string())
        return refusal(400, "the body must be a JSON object with a text \"cmd\"");
    bool const args_too_deep = std::erase(message.too_deep, "args") > 0;
    if (!message.too_deep.empty())
        return refusal(400, "the body must not hold " + json::too_deep_text() + " outside \"args\"");
    if (body.contains("args") && !body["args"].is_object() && !body["args"].is_null())
        return refusal(400, "\"args\" must be a JSON object");
    if (body.contains("window") && !body["window"].is_string() && !body["window"].is_null())
        return refusal(400, "\"window\" must be a window label");

    // Shared: a command may keep its reply channel after this call has its answer.
    auto slot = std::make_shared<ReplySlot>();
    Invocation invocation;
    invocation.command = body["cmd"].get<std::string>();
    if (args_too_deep)
        invocation.refused_arguments = json::too_deep_text();
    else if (body.contains("args") && body["args"].is_object())
        invocation.arguments = std::move(body["args"]);
    if (body.contains("window") && body["window"].is_string())
        invocation.window_label = body["window"].get<std::string>();
    invocation.reply = [slot](Reply reply) { slot->put(std::move(reply)); };
    // This connection's thread waits for the answer below, so the command may run on it.
    invocation.caller_waits = true;
    // A caller holding the token is the page this host served itself.
    CallOrigin origin { invocation.window_label, true };
    route_command(std::move(invocation), origin);
    return with_reply_body(json_response(200, {}), slot->take());
}

Response Endpoints::queue_dialog_answers(Request const& request)
{
    auto message = json::parse_message(request.body);
    if (!message.too_deep.empty())
        return refusal(400, "the body must be {\"answers\":[…]} without " + json::too_deep_text());
    auto& body = message.members;
    if (!body.is_object() || !body.contains("answers") || !body["answers"].is_array())
        return refusal(400, "the body must be {\"answers\":[…]}");
    m_dialog_answers.push_answers(std::move(body["answers"]));
    return json_response(200, "{\"ok\":true,\"value\":null}");
}

Response Endpoints::events()
{
    Response response;
    response.headers.emplace_back("Content-Type", "text/event-stream");
    response.headers.emplace_back("Cache-Control", "no-store");
    // Subscribed before the answer starts, so no event between the two is lost.
    auto subscriber = m_hub->subscribe();
    response.stream = [hub = m_hub, subscriber](StreamWriter& writer) { stream_events(*hub, subscriber, writer); };
    return response;
}

Response Endpoints::asset(Request const& request)
{
    auto target = std::string_view(request.target);
    // An absolute-form target names the same path.
    if (target.starts_with("http://")) {
        auto slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    auto answer = serve_asset(*m_context.assets, target);
    Response response;
    response.status = answer.status;
    response.headers = std::move(answer.headers);
    response.body.assign(answer.body.begin(), answer.body.end());
    return response;
}

}
