#pragma once

#include "support/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::host::serve {

// One parsed HTTP/1.1 request; header names in lower case.
struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string const* header(std::string const& name) const;
};

// Writes to the client of a streamed answer (server-sent events). False once
// the client has gone; the stream then ends.
class StreamWriter {
public:
    virtual ~StreamWriter() = default;
    virtual bool write(std::string_view bytes) = 0;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Further parts of the body, sent after `body` from where they lie, so a
    // large text between a short prefix and suffix is never copied.
    std::vector<std::string> more_body;
    // When set, the headers go out without a length and this runs on the
    // connection's thread until it returns; the connection closes after it.
    std::function<void(StreamWriter&)> stream;
};

std::string reason_phrase(int status);

struct Limits {
    std::size_t max_header_bytes = 64 * 1024;
    // A file's bytes travel as base64 text, a third larger: this admits the
    // write of a 100 MB git pack.
    std::size_t max_body_bytes = 192 * 1024 * 1024;
    // The most all request bodies being read or handled at one time may
    // hold together; a request that would go over it is refused with 503
    // before its body is read.
    std::size_t body_budget_bytes = 256 * 1024 * 1024;
    // A client that sends nothing for this long is dropped.
    int idle_timeout_ms = 30'000;
    // The longest a request head may take to arrive, however it trickles in:
    // from accept for the first request, and from the end of the previous
    // answer (or, on a connection that showed the token, from the first byte
    // after an idle wait) for the next ones.
    int head_timeout_ms = 5'000;
    // The longest one request (head and body) may take to arrive.
    int request_timeout_ms = 120'000;
    // Connections that showed the token; one more is answered 503.
    int max_connections = 256;
    // Connections that have not shown the token (yet). A new connection
    // beyond this closes the oldest of them, so slow or idle connections
    // without the token cannot keep the page out.
    int max_unauthenticated_connections = 512;
};

// What the check of a request's head decided.
struct Admission {
    // Sent instead of reading the body: the request runs nothing.
    std::optional<Response> refusal;
    // The request showed the token; from now on its connection counts
    // against Limits::max_connections.
    bool authenticated = false;
};

// A small HTTP/1.1 server on 127.0.0.1 with a thread per connection,
// Content-Length bodies and keep-alive. `handle` runs on the connection's
// thread. Rejects oversized bodies with 413, bodies over the shared budget
// with 503 and malformed requests with 400.
class HttpServer {
public:
    using Handler = std::function<Response(Request const&)>;
    // Called with the headers alone, before the body is read.
    using Precheck = std::function<Admission(Request const&)>;

    static Result<std::unique_ptr<HttpServer>> create(std::uint16_t port, Limits limits = {});
    ~HttpServer();

    std::uint16_t port() const { return m_port; }
    // Accepts connections on a thread of its own until the server is destroyed.
    void start(Precheck precheck, Handler handle);

private:
    HttpServer(int listener, std::uint16_t port, Limits limits);
    struct Shared;
    void accept_loop();
    static void serve_connection(Shared& shared, int client, std::uint64_t ticket);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    Limits m_limits;
    std::shared_ptr<Shared> m_shared;
};

}
