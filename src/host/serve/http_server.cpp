#include "host/serve/http_server.h"

#include "support/http_status/reason_phrase.h"
#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace korvane::host::serve {

struct HttpServer::Shared {
    Precheck precheck;
    Handler handle;
    Limits limits;
    // Bytes of the request bodies being read or handled now.
    std::atomic<std::size_t> body_bytes { 0 };

    std::mutex mutex;
    int authenticated = 0;
    // The sockets of connections that have not shown the token, by ticket:
    // the lowest is the oldest.
    std::map<std::uint64_t, int> unauthenticated;
    std::uint64_t next_ticket = 0;

    // Registers a new connection without the token, closing the oldest such
    // ones beyond the limit; answers its ticket.
    std::uint64_t admit(int client)
    {
        std::lock_guard lock(mutex);
        while (!unauthenticated.empty() && unauthenticated.size() >= static_cast<size_t>(limits.max_unauthenticated_connections)) {
            // Its thread sees the end of the stream and closes the socket;
            // closed only there, the number cannot be reused under us.
            ::shutdown(unauthenticated.begin()->second, SHUT_RDWR);
            unauthenticated.erase(unauthenticated.begin());
        }
        auto ticket = next_ticket++;
        unauthenticated.emplace(ticket, client);
        return ticket;
    }

    // Moves a connection over to those that showed the token; false when
    // they are at their limit, or when the connection was closed meanwhile.
    bool authenticate(std::uint64_t ticket)
    {
        std::lock_guard lock(mutex);
        if (authenticated >= limits.max_connections || !unauthenticated.erase(ticket))
            return false;
        ++authenticated;
        return true;
    }

    void leave(std::uint64_t ticket, bool was_authenticated)
    {
        std::lock_guard lock(mutex);
        if (was_authenticated)
            --authenticated;
        else
            unauthenticated.erase(ticket);
    }
};

namespace {

class Connection final : public StreamWriter {
public:
    Connection(int socket, int timeout_ms)
        : m_socket(socket)
        , m_timeout_ms(timeout_ms)
    {
        // Bounds the blocking receive of read_next; every other read polls first.
        timeval limit { timeout_ms / 1000, (timeout_ms % 1000) * 1000 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~Connection() override { ::close(m_socket); }

    // A send that would block waits for room up to the idle time-out; a
    // small answer to a reader that keeps up goes out in one system call.
    bool write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            auto sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd ready { m_socket, POLLOUT, 0 };
                int polled;
                do
                    polled = ::poll(&ready, 1, m_timeout_ms);
                while (polled < 0 && errno == EINTR);
                if (polled <= 0)
                    return false;
                continue;
            }
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Appends to the buffer what arrives within the idle time-out and before
    // `deadline`; false on time-out, close or error.
    static constexpr size_t read_bytes = 16 * 1024;

    bool read_more(std::chrono::steady_clock::time_point deadline) { return read_more(deadline, m_buffer, read_bytes); }

    static constexpr size_t receive_bytes = 1 << 20;

    // The same into `target`, at most `most` bytes.
    bool read_more(std::chrono::steady_clock::time_point deadline, std::string& target, size_t most)
    {
        pollfd ready { m_socket, POLLIN, 0 };
        int polled;
        do {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, m_timeout_ms)));
        } while (polled < 0 && errno == EINTR);
        if (polled <= 0)
            return false;
        // Straight into the target: a body of megabytes would otherwise be
        // copied once more and taken in a thousand small reads.
        auto const had = target.size();
        target.resize(had + std::min(most, receive_bytes));
        auto count = ::recv(m_socket, target.data() + had, target.size() - had, 0);
        target.resize(had + static_cast<size_t>(std::max<ssize_t>(count, 0)));
        return count > 0;
    }

    // Waits up to the idle time-out for a next request's first bytes, in one
    // blocking receive rather than a poll and a receive; false on time-out,
    // close or error.
    bool read_next()
    {
        auto const had = m_buffer.size();
        m_buffer.resize(had + read_bytes);
        auto count = ::recv(m_socket, m_buffer.data() + had, read_bytes, 0);
        auto const interrupted = count < 0 && errno == EINTR;
        m_buffer.resize(had + static_cast<size_t>(std::max<ssize_t>(count, 0)));
        if (interrupted)
            return read_more(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout_ms));
        return count > 0;
    }

    std::string& buffer() { return m_buffer; }

private:
    int m_socket;
    int m_timeout_ms;
    std::string m_buffer;
};

enum class Reuse {
    Close,
    KeepAlive,
};

enum class Method {
    // Answered with the head alone.
    Head,
    Other,
};

enum class BodyFraming {
    ContentLength,
    // The body follows as it is produced, until the connection closes.
    Streamed,
};

size_t body_size(Response const& response)
{
    auto size = response.body.size();
    for (auto const& part : response.more_body)
        size += part.size();
    return size;
}

std::string serialize_head(Response const& response, Reuse reuse, BodyFraming framing)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
    for (auto const& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (framing == BodyFraming::ContentLength)
        head += "Content-Length: " + std::to_string(body_size(response)) + "\r\n";
    head += reuse == Reuse::KeepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// Head and body with a length. A small answer goes out in one write; the
// parts of a large one from where they lie, never copied into one text.
bool write_response(Connection& connection, Response const& response, Reuse reuse, Method method)
{
    auto head = serialize_head(response, reuse, BodyFraming::ContentLength);
    if (method == Method::Head)
        return connection.write(head);
    constexpr size_t small = 16 * 1024;
    if (body_size(response) <= small) {
        head += response.body;
        for (auto const& part : response.more_body)
            head += part;
        return connection.write(head);
    }
    if (!connection.write(head) || !connection.write(response.body))
        return false;
    for (auto const& part : response.more_body) {
        if (!connection.write(part))
            return false;
    }
    return true;
}

// A share of the body budget, held while one request's body is read and
// handled, and given back when it goes out of scope.
class BodyReservation {
public:
    explicit BodyReservation(std::atomic<std::size_t>& in_use)
        : m_in_use(in_use)
    {
    }
    BodyReservation(BodyReservation const&) = delete;
    BodyReservation& operator=(BodyReservation const&) = delete;
    ~BodyReservation() { m_in_use -= m_bytes; }

    bool take(std::size_t bytes, std::size_t budget)
    {
        auto current = m_in_use.load();
        do {
            if (bytes > budget || current > budget - bytes)
                return false;
        } while (!m_in_use.compare_exchange_weak(current, current + bytes));
        m_bytes = bytes;
        return true;
    }

private:
    std::atomic<std::size_t>& m_in_use;
    std::size_t m_bytes = 0;
};

Response plain(int status, std::string text)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    response.body = std::move(text);
    return response;
}

enum class Parsed {
    Complete,
    NeedMore,
    Malformed,
    TooLarge,
};

// Reads the request line and headers out of `buffer` once they are complete.
Parsed parse_head(std::string& buffer, size_t max_bytes, Request& request, size_t& content_length, bool& keep_alive)
{
    auto end = buffer.find("\r\n\r\n");
    if (end == std::string::npos)
        return buffer.size() > max_bytes ? Parsed::TooLarge : Parsed::NeedMore;
    if (end > max_bytes)
        return Parsed::TooLarge;
    std::string_view head(buffer.data(), end);

    auto line_end = head.find("\r\n");
    auto request_line = head.substr(0, line_end);
    auto first_space = request_line.find(' ');
    auto second_space = request_line.find(' ', first_space == std::string_view::npos ? first_space : first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos)
        return Parsed::Malformed;
    request.method = std::string(request_line.substr(0, first_space));
    request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
    auto version = request_line.substr(second_space + 1);
    if (!http_syntax::is_token(request.method) || request.target.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return Parsed::Malformed;
    for (unsigned char c : request.target) {
        if (c <= 0x20 || c == 0x7F)
            return Parsed::Malformed;
    }

    std::optional<size_t> length;
    bool has_transfer_encoding = false;
    size_t position = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (position < head.size()) {
        auto next = head.find("\r\n", position);
        if (next == std::string_view::npos)
            next = head.size();
        auto line = head.substr(position, next - position);
        position = next + 2;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || !http_syntax::is_token(line.substr(0, colon)))
            return Parsed::Malformed;
        auto name = text::to_ascii_lowercase(line.substr(0, colon));
        auto value = std::string(http_syntax::trim_optional_whitespace(line.substr(colon + 1)));
        for (unsigned char c : value) {
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return Parsed::Malformed;
        }
        if (name == "content-length") {
            size_t parsed = 0;
            auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
            if (value.empty() || error != std::errc() || ptr != value.data() + value.size() || (length && *length != parsed))
                return Parsed::Malformed;
            length = parsed;
        }
        if (name == "transfer-encoding")
            has_transfer_encoding = true;
        auto [existing, inserted] = request.headers.emplace(name, value);
        if (!inserted)
            existing->second += ", " + value;
    }
    // Bodies come with a Content-Length only.
    if (has_transfer_encoding)
        return Parsed::Malformed;
    content_length = length.value_or(0);
    auto connection = text::to_ascii_lowercase(request.headers.count("connection") ? request.headers["connection"] : "");
    keep_alive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos : connection.find("keep-alive") != std::string::npos;
    buffer.erase(0, end + 4);
    return Parsed::Complete;
}

}

void HttpServer::serve_connection(Shared& shared, int client, std::uint64_t ticket)
{
    using Clock = std::chrono::steady_clock;
    auto const& limits = shared.limits;
    Connection connection(client, limits.idle_timeout_ms);
    // Declared after the connection, so it leaves the count before the
    // socket closes and its number can be reused.
    bool authenticated = false;
    struct Leave {
        Shared& shared;
        std::uint64_t ticket;
        bool const& authenticated;
        ~Leave() { shared.leave(ticket, authenticated); }
    } leave { shared, ticket, authenticated };

    auto& buffer = connection.buffer();
    auto start = Clock::now();
    while (true) {
        if (authenticated && buffer.empty()) {
            // Holding a counted slot, it may wait for its next request up to
            // the idle time-out; that request's clock starts when it begins.
            if (!connection.read_next())
                return;
            start = Clock::now();
        }
        // A head and a whole request must arrive within these, however they trickle in.
        auto const head_deadline = start + std::chrono::milliseconds(limits.head_timeout_ms);
        auto const deadline = start + std::chrono::milliseconds(limits.request_timeout_ms);
        Request request;
        size_t content_length = 0;
        bool keep_alive = false;
        Parsed parsed;
        while ((parsed = parse_head(buffer, limits.max_header_bytes, request, content_length, keep_alive)) == Parsed::NeedMore) {
            if (!connection.read_more(head_deadline))
                return;
        }
        if (parsed == Parsed::Malformed || parsed == Parsed::TooLarge) {
            auto response = plain(parsed == Parsed::Malformed ? 400 : 431, parsed == Parsed::Malformed ? "malformed request" : "request head too large");
            write_response(connection, response, Reuse::Close, Method::Other);
            return;
        }
        auto const method = request.method == "HEAD" ? Method::Head : Method::Other;
        auto admission = shared.precheck ? shared.precheck(request) : Admission {};
        if (admission.refusal) {
            // A body left unread makes the connection unusable for a next request.
            bool reusable = keep_alive && content_length == 0;
            if (!write_response(connection, *admission.refusal, reusable ? Reuse::KeepAlive : Reuse::Close, method) || !reusable)
                return;
            start = Clock::now();
            continue;
        }
        if (admission.authenticated && !authenticated) {
            if (!shared.authenticate(ticket)) {
                write_response(connection, plain(503, "too many connections"), Reuse::Close, method);
                return;
            }
            authenticated = true;
        }
        if (content_length > limits.max_body_bytes) {
            write_response(connection, plain(413, "request body larger than " + std::to_string(limits.max_body_bytes) + " bytes"), Reuse::Close, method);
            return;
        }

        Response response;
        {
            BodyReservation reservation(shared.body_bytes);
            if (!reservation.take(content_length, limits.body_budget_bytes)) {
                write_response(connection,
                    plain(503, "the request bodies being received would take more than " + std::to_string(limits.body_budget_bytes) + " bytes; try again later"),
                    Reuse::Close, method);
                return;
            }
            // The body gets a buffer of its own size, filled once.
            request.body.reserve(content_length);
            auto buffered = std::min(buffer.size(), content_length);
            request.body.append(buffer, 0, buffered);
            buffer.erase(0, buffered);
            while (request.body.size() < content_length) {
                if (!connection.read_more(deadline, request.body, content_length - request.body.size()))
                    return;
            }
            response = shared.handle(request);
            // The body and its share go back before the answer goes out, which
            // for a large answer takes a while.
            request.body = std::string();
        }

        if (response.stream) {
            if (connection.write(serialize_head(response, Reuse::Close, BodyFraming::Streamed)))
                response.stream(connection);
            return;
        }
        if (!write_response(connection, response, keep_alive ? Reuse::KeepAlive : Reuse::Close, method) || !keep_alive)
            return;
        start = Clock::now();
    }
}

std::string const* Request::header(std::string const& name) const
{
    auto found = headers.find(name);
    return found == headers.end() ? nullptr : &found->second;
}

std::string reason_phrase(int status)
{
    return std::string(http_status::reason_phrase(static_cast<std::uint16_t>(status)).value_or("Unknown"));
}

Result<std::unique_ptr<HttpServer>> HttpServer::create(std::uint16_t port, Limits limits)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return Err { std::string("socket: ") + std::strerror(errno) };
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Loopback only: the transport is for tests on this machine.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0) {
        auto error = std::string("cannot listen on 127.0.0.1:") + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listener);
        return Err { error };
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    return std::unique_ptr<HttpServer>(new HttpServer(listener, ntohs(address.sin_port), limits));
}

HttpServer::HttpServer(int listener, std::uint16_t port, Limits limits)
    : m_listener(listener)
    , m_port(port)
    , m_limits(limits)
    , m_shared(std::make_shared<Shared>())
{
}

HttpServer::~HttpServer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
}

void HttpServer::start(Precheck precheck, Handler handle)
{
    m_shared->precheck = std::move(precheck);
    m_shared->handle = std::move(handle);
    m_shared->limits = m_limits;
    std::thread([this] { accept_loop(); }).detach();
}

void HttpServer::accept_loop()
{
    auto shared = m_shared;
    int listener = m_listener;
    while (true) {
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;
        }
        int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto ticket = shared->admit(client);
        std::thread([shared, client, ticket] { serve_connection(*shared, client, ticket); }).detach();
    }
}

}
