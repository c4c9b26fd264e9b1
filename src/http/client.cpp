#include "http/client.h"

#include "http/curl.h"
#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace korvane::http {

struct Client::Handle {
    curl::Easy easy;
    CertificateCheck check;
    std::uint64_t timeout_ms;
    std::uint64_t max_body_bytes;
    bool used = false;
};

Client::Client(std::unique_ptr<Handle> handle)
    : m_handle(std::move(handle))
{
}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Client> Client::create(CertificateCheck check, std::uint64_t timeout_ms, std::uint64_t max_body_bytes)
{
    auto easy = curl::make_easy();
    if (!easy)
        return Err { std::string("builder error") };
    return Client { std::unique_ptr<Handle>(new Handle { std::move(easy), check, timeout_ms, max_body_bytes }) };
}

namespace {

bool has_field(HeaderFields const& fields, std::string_view name)
{
    return std::any_of(fields.begin(), fields.end(), [&](auto const& field) { return text::equals_ignoring_ascii_case(field.first, name); });
}

struct Transfer {
    std::function<BodyHandling(ResponseHead const&)> const* on_head;
    std::uint64_t max_body_bytes;
    // A HEAD request gets a Content-Length but no body.
    bool body_expected;
    ResponseHead head {};
    bool head_done = false;
    BodyHandling body_handling = BodyHandling::Keep;
    bool too_large = false;
    std::string body {};
};

void reserve(Transfer& transfer, size_t bytes)
{
    try {
        transfer.body.reserve(bytes);
    } catch (std::bad_alloc const&) {
        // Where address space is committed up front, the body grows as it comes instead.
    }
}

// Sizes the body's buffer once from the announced length, or finds that the
// body would be larger than may be kept. 204 and 304 answers have no body
// whatever their Content-Length says.
void prepare_body(Transfer& transfer)
{
    if (!transfer.body_expected || transfer.head.status == 204 || transfer.head.status == 304)
        return;
    for (auto const& [name, value] : transfer.head.headers) {
        if (!text::equals_ignoring_ascii_case(name, "content-length"))
            continue;
        std::uint64_t length = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error == std::errc::result_out_of_range || (error == std::errc() && length > transfer.max_body_bytes)) {
            transfer.too_large = true;
            return;
        }
        // The whole body then lands in this one block; the cap bounds what a
        // server that promises more than it sends can make us reserve.
        if (error == std::errc() && end == value.data() + value.size())
            reserve(transfer, static_cast<size_t>(length));
        return;
    }
}

void take_header_line(Transfer& transfer, std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Trailers of a chunked body come through here too; they are not part of the head.
    if (transfer.head_done)
        return;
    if (line.starts_with("HTTP/")) {
        transfer.head = {};
        auto space = line.find(' ');
        if (space != std::string_view::npos && line.size() >= space + 4) {
            unsigned code = 0;
            for (char c : line.substr(space + 1, 3))
                code = code * 10 + static_cast<unsigned>(c >= '0' && c <= '9' ? c - '0' : 0);
            transfer.head.status = static_cast<std::uint16_t>(code);
        }
        return;
    }
    if (line.empty()) {
        // Interim 1xx heads are followed by the real one.
        if (transfer.head.status >= 200 || transfer.head.status == 101 || transfer.head.status < 100) {
            transfer.head_done = true;
            transfer.body_handling = (*transfer.on_head)(transfer.head);
            if (transfer.body_handling == BodyHandling::Keep)
                prepare_body(transfer);
        }
        return;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !transfer.head.headers.empty()) {
        auto& value = transfer.head.headers.back().second;
        value += ' ';
        value += http_syntax::trim_optional_whitespace(line);
        return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return;
    transfer.head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(http_syntax::trim_optional_whitespace(line.substr(colon + 1))));
}

// Answering fewer bytes than given makes curl stop the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    take_header_line(transfer, std::string_view(data, size * count));
    return transfer.too_large ? 0 : size * count;
}

// A body of unknown length past this size gets a buffer of the largest size
// it may reach, at once. Its pages are only taken as bytes arrive, while
// doubling would hold the old buffer beside one of twice its size, up to
// three times the limit at the last step.
constexpr size_t largest_doubling = 16 << 20;

void make_room(Transfer& transfer, size_t count)
{
    auto needed = transfer.body.size() + count;
    if (needed <= transfer.body.capacity() || needed <= largest_doubling)
        return;
    reserve(transfer, static_cast<size_t>(transfer.max_body_bytes));
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.head_done && transfer.body_handling == BodyHandling::Keep) {
        if (size * count > transfer.max_body_bytes - transfer.body.size()) {
            transfer.too_large = true;
            return 0;
        }
        make_room(transfer, size * count);
        transfer.body.append(data, size * count);
    }
    return size * count;
}

}

SendResult Client::send(OutgoingRequest const& request, std::function<BodyHandling(ResponseHead const&)> const& on_head)
{
    SendResult result;
    // A zero time-out has already run out; curl would read 0 as "no limit".
    if (m_handle->timeout_ms == 0 || request.url.find('\0') != std::string::npos) {
        result.outcome = m_handle->timeout_ms == 0 ? SendOutcome::FailedBeforeHead : SendOutcome::BuilderFailure;
        return result;
    }

    CURL* easy = m_handle->easy.get();
    // Reset keeps the connection cache, so later hops to the same server
    // reuse it; a handle fresh from create has nothing to reset.
    if (m_handle->used)
        curl_easy_reset(easy);
    m_handle->used = true;

    curl::Slist fields;
    bool ok = true;
    for (auto const& [name, value] : request.headers) {
        // "Name:" alone would tell curl to drop the field; "Name;" sends it empty.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        ok = ok && curl::append(fields, line.c_str());
    }
    // curl would otherwise add fields of its own that the caller never asked for.
    if (!has_field(request.headers, "expect"))
        ok = ok && curl::append(fields, "Expect:");
    if (!has_field(request.headers, "content-type"))
        ok = ok && curl::append(fields, "Content-Type:");
    if (!ok) {
        result.outcome = SendOutcome::BuilderFailure;
        return result;
    }

    long timeout = static_cast<long>(std::min<std::uint64_t>(m_handle->timeout_ms, LONG_MAX));
    bool verify = m_handle->check == CertificateCheck::Verify;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The URL was normalised by our parser already; curl must not squash dot segments again.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields.get());

    auto const& method = request.method;
    auto const& body = request.body;
    bool payload_method = method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        if (body) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "HEAD");
        }
    } else if (body || payload_method) {
        // POST, PUT and PATCH without a body still say Content-Length: 0.
        static char const empty[] = "";
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : empty);
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (method != "GET")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    Transfer transfer { .on_head = &on_head, .max_body_bytes = m_handle->max_body_bytes, .body_expected = method != "HEAD" };
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

    auto code = curl_easy_perform(easy);
    // The field list must outlive the transfer; drop curl's pointer to it now.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);

    result.head = std::move(transfer.head);
    result.body = std::move(transfer.body);
    if (transfer.too_large) {
        result.outcome = SendOutcome::BodyTooLarge;
        result.body = {};
    } else if (code == CURLE_OK && transfer.head_done)
        result.outcome = SendOutcome::Complete;
    else if (transfer.head_done)
        result.outcome = SendOutcome::FailedInBody;
    else if (curl::failure_kind(code) == curl::FailureKind::Builder)
        result.outcome = SendOutcome::BuilderFailure;
    else
        result.outcome = SendOutcome::FailedBeforeHead;
    return result;
}

}
