#include "git_http/git_http_request.h"

#include "support/http_status/reason_phrase.h"
#include "support/base64/base64.h"
#include "support/curl/exchange.h"
#include "support/json/record_reader.h"
#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"
#include "support/text/unicode.h"
#include "support/url/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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

// What the page is given of the response: the fields of its last head, and
// the body, which is only ever handed on as base64: it is encoded as it
// arrives, and the bytes themselves are not kept.
class Response final : public curl::Receiver {
public:
    bool on_head(curl::ResponseHead head, bool) override
    {
        m_head = std::move(head);
        return true;
    }

    bool on_body(std::string_view bytes) override
    {
        if (!m_reserved) {
            m_reserved = true;
            reserve_body();
        }
        m_body.append(bytes);
        return true;
    }

    std::uint16_t status() const { return m_head.status; }

    // Names in lower case; a later field of the same name replaces the
    // earlier one, and a value with bytes outside visible ASCII is left out
    // altogether.
    std::map<std::string, std::string> headers() const
    {
        std::map<std::string, std::string> headers;
        for (auto const& [name, value] : m_head.headers) {
            if (http_syntax::is_visible_ascii_or_tab(value))
                headers[text::to_ascii_lowercase(name)] = value;
        }
        return headers;
    }

    std::string finish_body() { return m_body.finish(); }

private:
    // Room for a declared length is taken once, up to this many bytes; a
    // longer body grows as it arrives.
    static constexpr std::uint64_t largest_reserved_body = std::uint64_t(256) << 20;

    void reserve_body()
    {
        for (auto const& [name, value] : m_head.headers) {
            if (!text::equals_ignoring_ascii_case(name, "content-length"))
                continue;
            std::uint64_t length = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error == std::errc() && end == value.data() + value.size() && length > 0)
                m_body.reserve(static_cast<size_t>(std::min(length, largest_reserved_body)));
            return;
        }
    }

    curl::ResponseHead m_head;
    base64::Encoder m_body;
    bool m_reserved = false;
};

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
    auto client = curl::Client::create();
    if (!client)
        return Err { std::string("builder error") };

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

    curl::HeaderFields fields;
    curl::HeaderFields proxy_fields;
    for (auto const& [name, value] : headers) {
        // curl keeps Authorization and Cookie to the first origin but would
        // carry Proxy-Authorization on; it belongs to the proxy alone.
        (name == "proxy-authorization" ? proxy_fields : fields).emplace_back(name, value);
    }
    // POST is sent through the body so that curl's redirect rules (301-303
    // turn it into GET) apply; a HEAD request sends no body.
    std::optional<std::string_view> sent_body;
    if (method != "HEAD" && (body || method == "POST"))
        sent_body = body ? std::string_view(*body) : std::string_view();
    // With a body, curl would add a form Content-Type and an Expect of its own.
    static constexpr std::string_view withheld[] = { "content-type", "expect" };
    curl::Request request {
        .method = method,
        .url = request_url,
        .headers = fields,
        .proxy_headers = &proxy_fields,
        .withheld = sent_body ? std::span(withheld) : std::span<std::string_view const>(),
        .body = sent_body,
    };
    curl::Settings settings;
    settings.timeout_ms = timeout_ms;
    settings.max_redirects = max_redirects;
    settings.environment_proxies = true;
    settings.user_agent = user_agent;
    Response response;
    auto outcome = client->exchange(settings, request, response);
    auto effective = client->effective_url();
    auto final_url = effective.empty() ? parsed->serialize() : serialized_url(effective);
    switch (outcome) {
    case curl::Outcome::Complete:
        break;
    case curl::Outcome::BuilderFailure:
        return Err { request_failed("builder error", final_url) };
    case curl::Outcome::RedirectFailed:
        return Err { request_failed("error following redirect", final_url) };
    case curl::Outcome::FailedBeforeHead:
    case curl::Outcome::Stopped:
        return Err { request_failed("error sending request", final_url) };
    case curl::Outcome::FailedInBody:
        return Err { "Git HTTP body read failed: request or response body error for url (" + final_url + ")" };
    }

    // 8-10.
    GitHttpResponsePayload answer;
    answer.url = final_url;
    answer.method = method_text;
    answer.status_code = response.status();
    answer.status_message = std::string(http_status::reason_phrase(answer.status_code).value_or(""));
    answer.headers = response.headers();
    answer.body_base64 = response.finish_body();
    return answer;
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
