#pragma once

#include "calls/invocation.h"
#include "host/desktop/webkit.h"

#include <memory>

namespace korvane::host::desktop {

// The dispatcher's view of a window's web view. Holds only a weak reference,
// so a call that outlives its window finds the web view gone.
std::shared_ptr<CallingWebView> make_calling_web_view(WebKitWebView* web_view);

// A reply channel answering one script message. May be called from any
// thread; the answer is handed to WebKit on the main loop. A channel dropped
// without an answer rejects the call rather than leaving the page waiting.
ReplyChannel make_reply_channel(WebKitScriptMessageReply* reply, JSCContext* context, std::string command);

}
