#include "host/serve/serve_host.h"

#include "host/asset_serving.h"
#include "host/builtin_services.h"
#include "host/command_router.h"
#include "host/dialog_answers.h"
#include "host/serve/http_server.h"
#include "host/serve/reply_body.h"
#include "services/events.h"
#include "services/window/headless_window_system.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>

namespace korvane::host::serve {

namespace {

using json::Json;

// 32 bytes from the kernel's CSPRNG, as 64 hexadecimal digits.
Result<std::string> make_token()
{
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        auto count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Err { std::string("no random bytes for the token: ") + std::strerror(errno) };
        }
        filled += static_cast<size_t>(count);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (auto byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

bool equal_in_constant_time(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of one query parameter (application/x-www-form-urlencoded).
std::optional<std::string> query_parameter(std::string_view target, std::string_view name)
{
    auto question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    auto query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        auto equals = pair.find('=');
        if (pair.substr(0, equals) != name)
            continue;
        std::string value;
        auto raw = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '+') {
                value += ' ';
            } else if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
                value += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        return value;
    }
    return {};
}

Response json_response(int status, std::string body)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "application/json");
    response.headers.emplace_back("Cache-Control", "no-store");
    response.body = std::move(body);
    return response;
}

Response refusal(int status, std::string const& text)
{
    return json_response(status, json::to_compact_text(Json { { "ok", false }, { "error", text } }));
}

// Fans host events out to every open event stream.
class EventHub {
public:
    struct Subscriber {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> lines;
        bool closed = false;
    };

    std::shared_ptr<Subscriber> subscribe()
    {
        auto subscriber = std::make_shared<Subscriber>();
        std::lock_guard lock(m_mutex);
        m_subscribers.push_back(subscriber);
        return subscriber;
    }

    void unsubscribe(std::shared_ptr<Subscriber> const& subscriber)
    {
        std::lock_guard lock(m_mutex);
        m_subscribers.remove(subscriber);
    }

    void publish(services::HostEvent const& event)
    {
        Json window = event.window_label.empty() ? Json(nullptr) : Json(event.window_label);
        auto line = "data: " + json::to_compact_text(Json { { "window", window }, { "event", event.event }, { "payload", event.payload } }) + "\n\n";
        std::lock_guard lock(m_mutex);
        for (auto const& subscriber : m_subscribers) {
            std::lock_guard inner(subscriber->mutex);
            // A stream that stopped reading is cut off rather than left to grow without bound.
            if (subscriber->lines.size() >= max_queued)
                subscriber->closed = true;
            else
                subscriber->lines.push_back(line);
            subscriber->wake.notify_one();
        }
    }

private:
    static constexpr size_t max_queued = 10'000;
    std::mutex m_mutex;
    std::list<std::shared_ptr<Subscriber>> m_subscribers;
};

void stream_events(EventHub& hub, std::shared_ptr<EventHub::Subscriber> const& subscriber, StreamWriter& writer)
{
    // A first comment tells the client that the stream is subscribed.
    bool open = writer.write(": connected\n\n");
    while (open) {
        std::string pending;
        {
            std::unique_lock lock(subscriber->mutex);
            subscriber->wake.wait_for(lock, std::chrono::seconds(15), [&] { return !subscriber->lines.empty() || subscriber->closed; });
            if (subscriber->closed)
                break;
            while (!subscriber->lines.empty()) {
                pending += subscriber->lines.front();
                subscriber->lines.pop_front();
            }
        }
        // An idle stream still gets a comment now and then, so a client that
        // went away is noticed.
        open = writer.write(pending.empty() ? std::string(": keep-alive\n\n") : pending);
    }
    hub.unsubscribe(subscriber);
}

Response with_allow(Response response, char const* methods)
{
    response.headers.emplace_back("Allow", methods);
    return response;
}

std::string_view path_of(std::string const& target)
{
    return std::string_view(target).substr(0, target.find_first_of("?#"));
}

class Transport {
public:
    Transport(config::AppContext& context, std::uint16_t port, std::string token)
        : m_context(context)
        , m_port(std::to_string(port))
        , m_token(std::move(token))
    {
    }

    EventHub& hub() { return m_hub; }

    // Everything that can refuse a request without reading its body, so a
    // refused call runs nothing.
    std::optional<Response> precheck(Request const& request) const
    {
        auto const* host = request.header("host");
        if (!host || (*host != "127.0.0.1:" + m_port && *host != "localhost:" + m_port))
            return refusal(403, "forbidden host");
        if (auto const* origin = request.header("origin"); origin && *origin != "http://127.0.0.1:" + m_port && *origin != "http://localhost:" + m_port)
            return refusal(403, "forbidden origin");

        auto path = path_of(request.target);
        bool const get = request.method == "GET" || request.method == "HEAD";
        if (path == "/ipc/invoke" || path == "/ipc/test/dialog") {
            if (request.method != "POST")
                return with_allow(refusal(405, "method not allowed"), "POST");
            auto const* token = request.header("x-korvane-token");
            if (!token || !equal_in_constant_time(*token, m_token))
                return refusal(401, "missing or wrong token");
            return {};
        }
        if (path == "/ipc/events") {
            if (!get)
                return with_allow(refusal(405, "method not allowed"), "GET, HEAD");
            auto token = query_parameter(request.target, "token");
            if (!token || !equal_in_constant_time(*token, m_token))
                return refusal(401, "missing or wrong token");
            return {};
        }
        if (path == "/ipc" || path.starts_with("/ipc/"))
            return refusal(404, "no such endpoint");
        if (!get)
            return with_allow(refusal(405, "method not allowed"), "GET, HEAD");
        return {};
    }

    Response handle(Request const& request)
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

private:
    Response invoke(Request const& request)
    {
        auto body = json::parse_or_discarded(request.body);
        if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string())
            return refusal(400, "the body must be a JSON object with a text \"cmd\"");
        if (body.contains("args") && !body["args"].is_object() && !body["args"].is_null())
            return refusal(400, "\"args\" must be a JSON object");
        if (body.contains("window") && !body["window"].is_string() && !body["window"].is_null())
            return refusal(400, "\"window\" must be a window label");

        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        Invocation invocation;
        invocation.command = body["cmd"].get<std::string>();
        if (body.contains("args") && body["args"].is_object())
            invocation.arguments = body["args"];
        if (body.contains("window") && body["window"].is_string())
            invocation.window_label = body["window"].get<std::string>();
        auto once = std::make_shared<std::once_flag>();
        invocation.reply = [promise, once](Reply reply) {
            std::call_once(*once, [&] { promise->set_value(std::move(reply)); });
        };
        // A caller holding the token is the page this host served itself.
        CallOrigin origin { invocation.window_label, true };
        route_command(std::move(invocation), origin);
        return with_reply_body(json_response(200, {}), answer.get());
    }

    Response queue_dialog_answers(Request const& request)
    {
        auto body = json::parse_or_discarded(request.body);
        if (!body.is_object() || !body.contains("answers") || !body["answers"].is_array())
            return refusal(400, "the body must be {\"answers\":[…]}");
        dialog_answers::push_answers(body["answers"]);
        return json_response(200, "{\"ok\":true,\"value\":null}");
    }

    Response events()
    {
        Response response;
        response.headers.emplace_back("Content-Type", "text/event-stream");
        response.headers.emplace_back("Cache-Control", "no-store");
        // Subscribed before the answer starts, so no event between the two is lost.
        auto subscriber = m_hub.subscribe();
        response.stream = [this, subscriber](StreamWriter& writer) { stream_events(m_hub, subscriber, writer); };
        return response;
    }

    Response asset(Request const& request)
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

    config::AppContext& m_context;
    std::string m_port;
    std::string m_token;
    EventHub m_hub;
};

std::shared_ptr<services::window::HeadlessWindowSystem> make_windows(config::AppContext const& context)
{
    auto windows = std::make_shared<services::window::HeadlessWindowSystem>();
    for (auto const& config : context.config.windows) {
        if (!config.create)
            continue;
        services::window::WindowState state;
        state.label = config.label;
        state.url = config.url;
        state.title = config.title;
        state.width = config.width;
        state.height = config.height;
        state.x = config.x.value_or(0);
        state.y = config.y.value_or(0);
        state.min_width = config.min_width;
        state.min_height = config.min_height;
        state.visible = config.visible;
        state.decorated = config.decorations;
        state.resizable = config.resizable;
        state.maximizable = config.maximizable;
        state.minimizable = config.minimizable;
        state.closable = config.closable;
        state.maximized = config.maximized;
        state.fullscreen = config.fullscreen;
        state.always_on_top = config.always_on_top;
        windows->add_window(std::move(state));
    }
    return windows;
}

sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

}

void block_stop_signals()
{
    auto signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

Result<int> run_serve(config::AppContext& context, std::uint16_t port)
{
    block_stop_signals();
    auto token = TRY(make_token());
    auto server = TRY(HttpServer::create(port));

    register_builtin_services(context, make_windows(context));
    auto transport = std::make_shared<Transport>(context, server->port(), token);
    services::add_event_sink([transport](services::HostEvent event) { transport->hub().publish(event); });
    server->start([transport](Request const& request) { return transport->precheck(request); },
        [transport](Request const& request) { return transport->handle(request); });

    auto line = json::to_compact_text(json::OrderedJson { { "url", "http://127.0.0.1:" + std::to_string(server->port()) + "/" }, { "token", token } });
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);

    auto signals = stop_signals();
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    // Connection threads may still be mid-answer; the caller ends the
    // process without running destructors under them.
    (void)server.release();
    return 0;
}

}
