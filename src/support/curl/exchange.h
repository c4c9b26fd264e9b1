#pragma once

// One HTTP exchange over libcurl: the options both of our clients set, the
// request's fields and body, the response heads read from curl's header
// lines, and curl's failures read as the step that failed. What a client
// keeps of a response, and the words it reports, are its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::curl {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// A response head as it arrived: names as received, values as raw bytes
// without the blanks around them, in arrival order. An obsolete folded line
// is joined to its field with one space.
struct ResponseHead {
    std::uint16_t status = 0;
    HeaderFields headers;
};

struct Settings {
    // For each exchange, from its start until its body has been read; 0 has
    // already run out.
    std::uint64_t timeout_ms = 0;
    bool verify_certificates = true;
    // How many redirects curl follows itself; none when absent.
    std::optional<long> max_redirects;
    // The proxies of the environment, or none at all.
    bool environment_proxies = false;
    std::optional<std::string> user_agent;
    // The URL is sent as given, dot segments and all (it was normalised already).
    bool path_as_given = false;
};

struct Request {
    std::string_view method;
    // Serialised without the fragment.
    std::string const& url;
    // Sent in this order; an empty value is sent as an empty field.
    HeaderFields const& headers;
    // Sent to a proxy only, never to the server.
    HeaderFields const* proxy_headers = nullptr;
    // Fields curl would add of its own, left out unless `headers` has them.
    std::span<std::string_view const> withheld = {};
    // Not owned: kept alive by the caller until the exchange returns. A HEAD
    // request with a body sends it; any other method with one sends it as
    // POST does, so curl's redirect rules for POST apply.
    std::optional<std::string_view> body;
};

// What the caller does with a response as it arrives; answering false
// stops the exchange, which then ends in Outcome::Stopped.
class Receiver {
public:
    virtual ~Receiver() = default;
    // Each complete head except interim 1xx ones; `followed` when curl is
    // about to follow it as a redirect, so no body of it comes.
    virtual bool on_head(ResponseHead head, bool followed) = 0;
    // The body of the last head that was not followed, piece by piece.
    virtual bool on_body(std::string_view bytes) = 0;
};

enum class Outcome {
    Complete,
    // The request could not be made from its parts (a URL or an option curl refuses).
    BuilderFailure,
    // Nothing usable arrived: connect, resolve, TLS, time-out, I/O before the final head.
    FailedBeforeHead,
    // The final head arrived; reading its body failed.
    FailedInBody,
    // A redirect curl follows failed: one too many, or a target it refuses.
    RedirectFailed,
    // The receiver stopped it.
    Stopped,
};

// A client of its own: the connections it opens live as long as it does, so
// later exchanges through the same client may reuse them, and nothing is
// shared with another client.
class Client {
public:
    // Nothing when curl cannot make one.
    static std::optional<Client> create();

    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Blocks the calling thread until the exchange ends.
    Outcome exchange(Settings const& settings, Request const& request, Receiver& receiver);

    // The URL of the last response, after the redirects curl followed;
    // empty before the first exchange.
    std::string effective_url() const;

private:
    struct Handle;
    explicit Client(std::unique_ptr<Handle>);
    std::unique_ptr<Handle> m_handle;
};

}
