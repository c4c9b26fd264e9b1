/*
 * Wires the server, event hub and endpoints together for headless serving, prints the address and
 * token on standard output, then blocks until a stop signal.
 */
#include "host/serve/serve_host.h"

#include "calls/host_events.h"
#include "host/serve/access_check.h"
#include "host/serve/endpoints.h"
#include "host/serve/event_hub.h"
#include "host/serve/http_server.h"
#include "host/serve/stop_signals.h"
#include "host/serve/token.h"

#include <cstdio>
#include <memory>

namespace korvane::host::serve {

Result<int> run_serve(config::AppContext& context, std::uint16_t port, DialogAnswers& dialog_answers, HeadlessWindowSystem& windows)
{
    // Comes before any thread is made, so every thread started below inherits the blocked signal
    // mask.
    block_stop_signals();
    auto token = TRY(make_token());
    auto server = TRY(HttpServer::create(port));

    auto hub = std::make_shared<EventHub>();
    // Each host event is handed to the hub; the lambda holds a share of the hub, keeping it alive
    // for as long as the sink exists.
    services::add_event_sink([hub](services::HostEvent event) { hub->publish(event); });
    auto endpoints = std::make_shared<Endpoints>(context, dialog_answers, hub);
    AccessRules rules { std::to_string(server->port()), token };
    windows.set_page_port(server->port());
    // The lambdas copy the rules and a share of the endpoints, so neither depends on this frame's
    // locals.
    server->start([rules](Request const& request) { return check_access(request, rules); },
        [endpoints](Request const& request) { return endpoints->handle(request); });

    auto line = json::to_compact_text(json::OrderedJson { { "url", "http://127.0.0.1:" + std::to_string(server->port()) + "/" }, { "token", token } });
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);

    wait_for_stop_signal();
    // Connection threads may still be mid-answer; the caller ends the
    // process without running destructors under them.
    (void)server.release();
    return 0;
}

}
