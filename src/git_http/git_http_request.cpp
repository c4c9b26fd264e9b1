#include "git_http/git_http_request.h"

#include "git_http/curl.h"
#include "support/http_status/reason_phrase.h"
#include "support/base64/base64.h"
#include "support/json/record_reader.h"
#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"
#include "support/text/unicode.h"
#include "support/url/parser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>

namespace korvane::git_http {

namespace {

constexpr std::uint64_t default_timeout_ms = 120000;
constexpr long max_redirects = 10;
constexpr char const* user_agent = "Korvane/0.1 (isomorphic-git; korvane-host)";

Result<std::map<std::string, std::string>> read_header_object(json::Json const& value)
{
    if (!value.is_object())
        return Err { json::invalid_type(value, "a map") };
    std::map<std::string, std::string> headers;
    for (auto const& [name, item] : value.items())
        headers[name] = TRY(json::read_string(item));
    return headers;
}

// A field value as curl hands over its line: blanks at both ends, and the
// line ending after it.
std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The URL as the WHATWG parser writes it; curl's own text when it does not parse.
std::string serialized_url(std::string const& text)
{
    auto parsed = url::Parser::parse(text);
    return parsed.is_ok() ? parsed->serialize() : text;
}

std::string request_failed(std::string_view phrase, std::optional<std::string> const& url)
{
    std::string text = "Git HTTP request failed: " + std::string(phrase);
    if (url)
        text += " for url (" + *url + ")";
    return text;
}

char const* getenv_nonempty(char const* name)
{
    auto const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// curl reads http_proxy only in lower case, because a CGI program gets the
// request's "Proxy:" header as HTTP_PROXY. The upper-case name is honoured
// here too, except inside a CGI environment for that same reason.
std::optional<std::string> upper_case_http_proxy(std::string const& scheme)
{
    if (scheme != "http" || getenv_nonempty("http_proxy") || getenv_nonempty("REQUEST_METHOD"))
        return {};
    if (auto const* proxy = getenv_nonempty("HTTP_PROXY"))
        return std::string(proxy);
    return {};
}

// What the header callback learns about the responses of one exchange;
// redirects that curl follows each start a new block.
struct ResponseHead {
    std::map<std::string, std::string> headers;
    std::string last_name;
    long status = 0;
    bool has_location = false;
    bool complete = false;
};

bool is_followed_redirect(ResponseHead const& head)
{
    return head.has_location && (head.status == 301 || head.status == 302 || head.status == 303 || head.status == 307 || head.status == 308);
}

size_t on_header_line(char* data, size_t size, size_t count, void* user_data)
{
    auto& head = *static_cast<ResponseHead*>(user_data);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        head = {};
        auto blank = line.find(' ');
        if (blank != std::string_view::npos)
            head.status = std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
        return line.size();
    }
    if (line == "\r\n" || line == "\n") {
        // An interim 1xx answer is followed by the real one.
        head.complete = head.status >= 200;
        return line.size();
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded continuation of the previous field.
        auto found = head.headers.find(head.last_name);
        if (found != head.headers.end()) {
            found->second += ' ';
            found->second += trim_blanks(line);
            if (!http_syntax::is_visible_ascii_or_tab(found->second))
                head.headers.erase(found);
        }
        return line.size();
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return line.size();
    auto name = text::to_ascii_lowercase(line.substr(0, colon));
    auto value = trim_blanks(line.substr(colon + 1));
    if (name == "location")
        head.has_location = true;
    head.last_name = name;
    // A later field of the same name replaces the earlier one; a value
    // with bytes outside visible ASCII is left out altogether.
    if (http_syntax::is_visible_ascii_or_tab(value))
        head.headers[name] = std::string(value);
    return line.size();
}

// The body is only ever handed on as base64: it is encoded as it arrives,
// and the bytes themselves are not kept.
struct ResponseBody {
    CURL* easy = nullptr;
    base64::Encoder encoder;
    bool reserved = false;
};

// Room for a declared length is taken once, up to this many bytes; a longer
// body grows as it arrives.
constexpr curl_off_t largest_reserved_body = curl_off_t(256) << 20;

size_t on_body_data(char* data, size_t size, size_t count, void* user_data)
{
    auto& body = *static_cast<ResponseBody*>(user_data);
    if (!body.reserved) {
        body.reserved = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(body.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            body.encoder.reserve(static_cast<size_t>(std::min(length, largest_reserved_body)));
    }
    body.encoder.append(std::string_view(data, size * count));
    return size * count;
}

struct Exchange {
    curl::Easy handle;
    curl::Slist header_lines;
    curl::Slist proxy_header_lines;
    ResponseBody body;
    ResponseHead head;
    std::string request_body;
};

// A new client for each exchange: its connections, and nothing else, live
// as long as the handle does.
Result<curl::Easy> build_git_client(std::uint64_t timeout_ms)
{
    auto handle = curl::make_easy();
    if (!handle)
        return Err { std::string("builder error") };
    auto* easy = handle.get();
    long limit = timeout_ms > static_cast<std::uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(timeout_ms);
    bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects) == CURLE_OK
        // Credentials and cookies of the caller stay with the first origin;
        // this is curl's default, set here so it is not lost by accident.
        && curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limit) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    if (!ok)
        return Err { std::string("builder error") };
    return handle;
}

// Whether JSON writes the text as it is: printable ASCII but for the quote
// and the backslash. Eight bytes at a time, since the text is tens of
// megabytes: a word has a zero byte exactly when (v - 0x01…) & ~v & 0x80…
// is not zero, and a byte below n (n ≤ 0x80) when (v - n…) & ~v & 0x80… is
// not.
bool needs_no_escaping(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        auto found = (word & highs) | ((word - ones * 0x20) & ~word & highs) | has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\'));
        if (found)
            return false;
    }
    for (; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
            return false;
    }
    return true;
}

// https://www.rfc-editor.org/rfc/rfc9110#section-9.1: a method is a token.
bool is_http_method(std::string_view text)
{
    return http_syntax::is_token(text);
}

}

Result<GitHttpRequestPayload> read_git_http_request_payload(json::Json const& value)
{
    GitHttpRequestPayload payload;
    json::FieldReader const fields[] = {
        { "url", json::Presence::Required, [&](json::Json const& item) -> Status<> { payload.url = TRY(json::read_string(item)); return Empty {}; } },
        { "method", json::Presence::Optional, [&](json::Json const& item) -> Status<> { payload.method = TRY(json::read_string(item)); return Empty {}; } },
        { "headers", json::Presence::Optional, [&](json::Json const& item) -> Status<> { payload.headers = TRY(read_header_object(item)); return Empty {}; } },
        { "body_base64", json::Presence::Optional, [&](json::Json const& item) -> Status<> { payload.body_base64 = TRY(json::read_string(item)); return Empty {}; } },
        { "timeout_ms", json::Presence::Optional, [&](json::Json const& item) -> Status<> { payload.timeout_ms = TRY(json::read_u64(item)); return Empty {}; } },
    };
    auto status = json::read_record(value, "GitHttpRequestPayload", fields);
    if (status.is_error())
        return Err { status.release_error() };
    return payload;
}

Result<GitHttpResponsePayload> git_http_request(GitHttpRequestPayload payload)
{
    // 1. The reported method is the trimmed, upper-cased text, even when it
    // is no method and GET goes out instead.
    auto method_text = text::to_unicode_upper(text::trim_unicode_whitespace(payload.method.value_or("GET")));
    std::string method = is_http_method(method_text) ? method_text : "GET";

    // 2-3.
    auto timeout_ms = payload.timeout_ms.value_or(default_timeout_ms);
    Exchange exchange;
    exchange.handle = TRY(build_git_client(timeout_ms));
    auto* easy = exchange.handle.get();
    exchange.body.easy = easy;

    // 4. Names compare case-insensitively; the lower-cased name is sent.
    std::map<std::string, std::string> headers;
    if (payload.headers) {
        for (auto const& [name, value] : *payload.headers) {
            if (!http_syntax::is_token(name))
                return Err { std::string("invalid HTTP header name") };
            if (http_syntax::has_forbidden_field_value_byte(value))
                return Err { std::string("failed to parse header value") };
            headers[text::to_ascii_lowercase(name)] = value;
        }
    }

    // 6.
    std::optional<std::string> body;
    if (payload.body_base64 && !payload.body_base64->empty()) {
        auto decoded = base64::decode(*payload.body_base64);
        if (decoded.is_error())
            return Err { "Invalid body base64: " + decoded.error() };
        body = decoded.release_value();
    }

    // 7. A URL that does not parse, or is not http(s), is refused before
    // anything goes out; curl gets the parser's serialisation.
    auto parsed = url::Parser::parse(payload.url);
    if (parsed.is_error())
        return Err { request_failed("builder error", std::nullopt) };
    auto request_url = parsed->serialize(url::ExcludeFragment::Yes);
    if (parsed->scheme() != "http" && parsed->scheme() != "https")
        return Err { request_failed("builder error", parsed->serialize()) };
    // curl reads a limit of 0 as "none"; here it means the time is up at once.
    if (timeout_ms == 0)
        return Err { request_failed("error sending request", parsed->serialize()) };

    for (auto const& [name, value] : headers) {
        // "name;" is curl's way to send a field with an empty value.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        // curl keeps Authorization and Cookie to the first origin but would
        // carry Proxy-Authorization on; it belongs to the proxy alone.
        auto& list = name == "proxy-authorization" ? exchange.proxy_header_lines : exchange.header_lines;
        if (!curl::append(list, line.c_str()))
            return Err { std::string("builder error") };
    }
    if (body || method == "POST") {
        // curl would add a form Content-Type and an Expect of its own.
        if (!headers.contains("content-type") && !curl::append(exchange.header_lines, "Content-Type:"))
            return Err { std::string("builder error") };
        if (!headers.contains("expect") && !curl::append(exchange.header_lines, "Expect:"))
            return Err { std::string("builder error") };
    }

    exchange.request_body = body.value_or(std::string());
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request_url.c_str()) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, exchange.header_lines.get()) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PROXYHEADER, exchange.proxy_header_lines.get()) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange.head) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_data) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange.body) == CURLE_OK;
    if (auto proxy = upper_case_http_proxy(parsed->scheme()); ok && proxy)
        ok = curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str()) == CURLE_OK;
    if (ok) {
        if (method == "HEAD") {
            ok = curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
        } else if (body || method == "POST") {
            // POST is set through the body so that curl's redirect rules
            // (301-303 turn it into GET) apply; other methods are named.
            ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.request_body.size())) == CURLE_OK
                && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, exchange.request_body.data()) == CURLE_OK;
            if (ok && method != "POST")
                ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
        } else if (method != "GET") {
            ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
        }
    }
    if (!ok)
        return Err { std::string("builder error") };

    auto code = curl_easy_perform(easy);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    auto final_url = effective ? serialized_url(effective) : parsed->serialize();
    if (code != CURLE_OK) {
        long redirects = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        bool final_head = exchange.head.complete && !is_followed_redirect(exchange.head);
        switch (curl::failure_kind(code, final_head, redirects)) {
        case curl::FailureKind::Builder:
            return Err { request_failed("builder error", final_url) };
        case curl::FailureKind::Redirect:
            return Err { request_failed("error following redirect", final_url) };
        case curl::FailureKind::Send:
            return Err { request_failed("error sending request", final_url) };
        case curl::FailureKind::Body:
            return Err { "Git HTTP body read failed: request or response body error for url (" + final_url + ")" };
        }
    }

    // 8-10.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    GitHttpResponsePayload response;
    response.url = final_url;
    response.method = method_text;
    response.status_code = static_cast<std::uint16_t>(status);
    response.status_message = std::string(http_status::reason_phrase(response.status_code).value_or(""));
    response.headers = std::move(exchange.head.headers);
    response.body_base64 = exchange.body.encoder.finish();
    return response;
}

json::OrderedJson to_json(GitHttpResponsePayload const& response)
{
    json::OrderedJson headers = json::OrderedJson::object();
    for (auto const& [name, value] : response.headers)
        headers[name] = value;
    return json::OrderedJson {
        { "url", response.url },
        { "method", response.method },
        { "status_code", response.status_code },
        { "status_message", response.status_message },
        { "headers", std::move(headers) },
        { "body_base64", response.body_base64 },
    };
}

std::string to_compact_text(GitHttpResponsePayload const& response)
{
    // The same text as the JSON library writes for to_json, without handing
    // the body to it: a pack is tens of megabytes of base64, which needs no
    // escaping, and the library would copy it and then check every byte.
    if (!needs_no_escaping(response.body_base64))
        return json::to_compact_text(to_json(response));
    json::OrderedJson head = to_json(GitHttpResponsePayload {
        .url = response.url,
        .method = response.method,
        .status_code = response.status_code,
        .status_message = response.status_message,
        .headers = response.headers,
        .body_base64 = {},
    });
    auto text = json::to_compact_text(head);
    constexpr std::string_view empty_body = "\"\"}";
    text.resize(text.size() - empty_body.size());
    text.reserve(text.size() + response.body_base64.size() + empty_body.size());
    text += '"';
    text += response.body_base64;
    text += empty_body.substr(1);
    return text;
}

}
