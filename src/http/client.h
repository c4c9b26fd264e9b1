#pragma once

#include "support/curl/exchange.h"
#include "support/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::http {

using HeaderFields = curl::HeaderFields;
using ResponseHead = curl::ResponseHead;

enum class CertificateCheck {
    Verify,
    AcceptAny,
};

struct OutgoingRequest {
    std::string method;
    // Serialised without the fragment, which never goes on the wire.
    std::string url;
    HeaderFields headers;
    // Not owned: the caller keeps the bytes alive until send returns, so a
    // large body is never copied for the wire.
    std::optional<std::string_view> body;
};

enum class BodyHandling {
    Keep,
    Discard,
};

enum class SendOutcome {
    Complete,
    // Nothing usable arrived: connect, TLS, time-out before the head, …
    FailedBeforeHead,
    // The head arrived; reading the body failed afterwards.
    FailedInBody,
    // The request could not be built from its parts.
    BuilderFailure,
    // The body to keep is larger than the client may hold; reading stopped
    // there (or at the head, when its Content-Length said so).
    BodyTooLarge,
};

struct SendResult {
    SendOutcome outcome = SendOutcome::FailedBeforeHead;
    ResponseHead head;
    std::string body;
};

// One HTTP client per call: its connections live as long as it does, so
// later hops of the same call may reuse them and nothing is shared with
// another call.
class Client {
public:
    // A kept body longer than `max_body_bytes` ends the send with BodyTooLarge.
    static Result<Client> create(CertificateCheck check, std::uint64_t timeout_ms, std::uint64_t max_body_bytes);

    // Sends and reads the whole response. `on_head` runs once the final
    // (non-1xx) head has arrived, before the body, and chooses what to do
    // with the body.
    SendResult send(OutgoingRequest const& request, std::function<BodyHandling(ResponseHead const&)> const& on_head);

private:
    Client(curl::Client client, curl::Settings settings, std::uint64_t max_body_bytes);
    curl::Client m_client;
    curl::Settings m_settings;
    std::uint64_t m_max_body_bytes;
};

}
