#pragma once

#include "config/app_context.h"
#include "host/serve/dialog_answers.h"
#include "host/serve/event_hub.h"
#include "host/serve/http_server.h"

#include <memory>

namespace korvane::host::serve {

// Answers the requests check_access let in: /ipc/invoke, /ipc/test/dialog,
// /ipc/events, and the assets for every other path.
class Endpoints {
public:
    Endpoints(config::AppContext& context, DialogAnswers& dialog_answers, std::shared_ptr<EventHub> hub);

    Response handle(Request const& request);

private:
    Response invoke(Request const& request);
    Response queue_dialog_answers(Request const& request);
    Response events();
    Response asset(Request const& request);

    config::AppContext& m_context;
    DialogAnswers& m_dialog_answers;
    std::shared_ptr<EventHub> m_hub;
};

}
