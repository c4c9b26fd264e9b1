/*
 * Runs one HTTP exchange from a request payload to a response payload, following redirects by
 * hand. execute_request checks the method, client settings, headers and URL in that order, and
 * each failure ends in an error record. It then loops over hops. Each hop builds an
 * OutgoingRequest from the HopRequest, sends it through Client::send and collects Set-Cookie
 * fields tagged with the URL that answered. It then either rewrites the hop for the next Location
 * or turns the final head and body into an HttpResponsePayload. Failure records made after a send
 * carry the cookies received so far, and the log lines show URLs only in redacted form.
 */
#include "http/execute_request.h"

#include "http/client.h"
#include "http/diagnostics.h"
#include "http/multipart.h"
#include "http/redirects.h"
#include "http/request_parts.h"
#include "support/http_status/reason_phrase.h"
#include "support/log/log.h"
#include "support/text/ascii.h"
#include "support/text/body_decoding.h"
#include "support/text/unicode.h"
#include "support/url/parser.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace korvane::http {

namespace {

using Clock = std::chrono::steady_clock;

// Used when the payload sets no timeout, and handed to Client::create in milliseconds.
constexpr std::uint64_t default_timeout_ms = 30000;
// The loop sends at most 21 requests (attempts 0 to 20), so 20 redirects are followed and a 21st
// ends in Too Many Redirects.
constexpr int max_redirects = 20;
// 512 MiB: 512 × 2^20 = 536870912 bytes.
constexpr std::uint64_t default_max_response_body_bytes = 512ull << 20;

// The most of a final response body one call keeps. The body, its text and
// the JSON answer each hold about this much while the answer is made.
// KORVANE_RESPONSE_BODY_LIMIT (bytes) sets another limit, so tests need only
// a few MiB to reach it.
std::uint64_t max_response_body_bytes()
{
    // Computed once per process on the first call, so a later change to the variable has no
    // effect. from_chars reads a leading run of digits, so "4194304" gives a 4 MiB limit. Text
    // that does not start with a digit, a value beyond the uint64 range, or 0 falls back to the
    // default.
    static std::uint64_t const limit = [] {
        auto const* text = std::getenv("KORVANE_RESPONSE_BODY_LIMIT");
        std::uint64_t value = 0;
        if (!text || std::from_chars(text, text + std::strlen(text), value).ec != std::errc() || value == 0)
            return default_max_response_body_bytes;
        return value;
    }();
    return limit;
}

// Truncated to whole milliseconds by duration_cast. steady_clock keeps the value from going
// negative when the wall clock moves.
std::uint64_t milliseconds_since(Clock::time_point start)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Record for failures with no response: the category goes in status_text and the detail in error,
// and the remaining fields stay default-constructed.
HttpResponsePayload error_response(Clock::time_point start, std::string category, std::string detail)
{
    HttpResponsePayload response;
    response.status_text = std::move(category);
    response.error = std::move(detail);
    response.duration_ms = milliseconds_since(start);
    response.timing.total_ms = milliseconds_since(start);
    return response;
}

// The failures that arise once something may have been sent carry what the
// caller needs to make sense of them.
HttpResponsePayload send_error_response(Clock::time_point start, std::string category, std::string detail, std::string const& method_text, std::vector<SetCookieEntry> cookies)
{
    auto response = error_response(start, std::move(category), std::move(detail));
    response.request_method = method_text;
    response.set_cookies = std::move(cookies);
    return response;
}

std::string client_error_text(std::string_view phrase, url::URL const& url)
{
    return std::string(phrase) + " for url (" + url.serialize() + ")";
}

// Matches names case-insensitively and returns only the first field, so later fields with the same
// name are ignored.
std::optional<std::string> first_field(ResponseHead const& head, std::string_view name)
{
    for (auto const& [key, value] : head.headers)
        if (text::equals_ignoring_ascii_case(key, name))
            return value;
    return {};
}

// Lower-cases names and joins repeated fields in arrival order, so two "Vary" fields "a" and "b"
// give {"vary": "a, b"}. Set-Cookie is left out because each of its values is reported on its own
// through set_cookies.
std::map<std::string, std::string> collect_response_headers(ResponseHead const& head)
{
    std::map<std::string, std::string> headers;
    for (auto const& [name, value] : head.headers) {
        auto key = text::to_ascii_lowercase(name);
        if (key == "set-cookie")
            continue;
        auto text = text::header_value_to_string(value);
        auto [slot, inserted] = headers.try_emplace(key, text);
        if (!inserted)
            slot->second += ", " + text;
    }
    return headers;
}

// The Content-Type implied by body_type. A graphql body goes out as JSON, and any type not listed
// adds no header.
std::optional<std::string_view> content_type_for_body_type(std::string_view body_type)
{
    if (body_type == "json" || body_type == "graphql")
        return "application/json";
    if (body_type == "html")
        return "text/html";
    if (body_type == "xml")
        return "application/xml";
    if (body_type == "x-www-form-urlencoded")
        return "application/x-www-form-urlencoded";
    return {};
}

// The usable Location of a redirect response; nothing for a final response.
std::optional<std::string> followed_location(ResponseHead const& head)
{
    // A redirect status with no Location, or an empty one, counts as final, so its body is kept
    // and returned as the response.
    if (!is_redirect_status(head.status))
        return {};
    auto location = first_field(head, "location");
    if (!location)
        return {};
    auto text = text::header_value_to_string(*location);
    if (text.empty())
        return {};
    return text;
}

}

HttpResponsePayload execute_request(HttpRequestPayload payload)
{
    auto start = Clock::now();
    auto timeout_ms = payload.timeout_ms.value_or(default_timeout_ms);
    auto form = payload.body_type == "form-data" ? FormBody::Yes : FormBody::No;

    // The method is upper-cased first, so "get" is accepted as GET. parse_method yields nothing
    // for a method it refuses.
    auto method = parse_method(text::to_unicode_upper(payload.method));
    if (!method)
        return error_response(start, "Invalid Method", "invalid HTTP method");
    auto const method_text = *method;

    // Parsed here already so the first line can mask what the parser reads as secrets.
    auto parsed_url = url::Parser::parse(payload.url);
    auto const& secret_names = payload.secret_query_params;
    // Logs the typed text rather than the serialisation, so the line shows what the caller sent
    // even when the URL is invalid.
    log::line("http", method_text + " " + redacted_typed_url(payload.url, parsed_url, secret_names) + " (body_type=" + payload.body_type
        + ", body_len=" + std::to_string(payload.body ? payload.body->size() : 0) + ")");

    auto client = Client::create(payload.ignore_ssl ? CertificateCheck::AcceptAny : CertificateCheck::Verify, timeout_ms, max_response_body_bytes());
    if (client.is_error())
        return error_response(start, "Client Error", client.release_error());

    auto headers = build_header_map(payload.headers, form);
    if (headers.is_error())
        return error_response(start, "Header Error", headers.release_error());

    // URL errors are reported only after the client and header checks, so a payload with both bad
    // headers and a bad URL reports Header Error.
    if (parsed_url.is_error())
        return error_response(start, "Invalid URL", "Invalid URL: " + parsed_url.error());
    auto current_url = parsed_url.release_value();

    // For form-data, hop.body starts empty and the multipart body is built from form_data on the
    // first hop. payload.body is moved and is not read again after this line.
    HopRequest hop { method_text, form == FormBody::Yes ? std::nullopt : std::move(payload.body), payload.body_type, headers.release_value() };
    std::vector<SetCookieEntry> received_cookies;
    // Time to first byte counts from here, after validation and client setup, while the durations
    // count from start.
    auto loop_start = Clock::now();
    std::uint64_t first_byte_ms = 0;

    // Sent on the first hop only; the request points into it.
    std::string form_body;

    for (int attempt = 0; attempt <= max_redirects; ++attempt) {
        OutgoingRequest request;
        request.method = hop.method;
        request.url = current_url.serialize(url::ExcludeFragment::Yes);
        // The first hop sends the caller's headers as built. Later hops add cookies through
        // apply_cookie_header, which works from the cookies received so far and the new URL.
        request.headers = attempt > 0 ? apply_cookie_header(hop.headers, received_cookies, current_url) : hop.headers.fields();

        // Built on the first hop only, so a form request that is redirected sends no body on later
        // hops.
        if (attempt == 0 && form == FormBody::Yes) {
            auto multipart = build_multipart_form(payload.form_data.value_or(std::vector<FormDataPart> {}));
            if (multipart.is_error())
                return error_response(start, "Form Data Error", multipart.release_error());
            request.headers.emplace_back("content-type", content_type(multipart.value()));
            form_body = to_body(multipart.value());
            // request.body is a view into form_body, which must stay alive until send returns.
            request.body = form_body;
        } else if (hop.body && !hop.body->empty() && hop.body_type != "none") {
            auto added = content_type_for_body_type(hop.body_type);
            // A Content-Type set by the caller takes precedence over the one implied by body_type.
            if (added && !hop.headers.contains("content-type"))
                request.headers.emplace_back("content-type", std::string(*added));
            request.body = std::string_view(*hop.body);
        }

        // Only these two schemes go out, whatever else curl was built with.
        if (current_url.scheme() != "http" && current_url.scheme() != "https")
            return send_error_response(start, "Request Failed", client_error_text("builder error", current_url), method_text, std::move(received_cookies));

        // on_head runs before the body is read. The first hop's time to first byte is recorded
        // here, and a redirect's body is discarded rather than kept under the body limit.
        auto sent = client->send(request, [&](ResponseHead const& head) {
            if (attempt == 0)
                first_byte_ms = milliseconds_since(loop_start);
            // A followed redirect's body is drained, not kept.
            return followed_location(head) ? BodyHandling::Discard : BodyHandling::Keep;
        });
        // request is cleared before form_body so its body view never outlives the text it points
        // into, and the multipart copy is freed before the response is decoded.
        request = {};
        form_body = std::string();

        // No head arrived, so these records carry only the cookies from earlier hops.
        if (sent.outcome == SendOutcome::BuilderFailure)
            return send_error_response(start, "Request Failed", client_error_text("builder error", current_url), method_text, std::move(received_cookies));
        if (sent.outcome == SendOutcome::FailedBeforeHead)
            return send_error_response(start, "Request Failed", client_error_text("error sending request", current_url), method_text, std::move(received_cookies));

        auto response_url = current_url.serialize();
        for (auto const& [name, value] : sent.head.headers)
            if (text::equals_ignoring_ascii_case(name, "set-cookie"))
                received_cookies.push_back({ response_url, text::header_value_to_string(value) });

        // Checked after the cookies are collected, so a response that is too large still reports
        // its Set-Cookie fields.
        if (sent.outcome == SendOutcome::BodyTooLarge)
            return send_error_response(start, "Request Failed",
                client_error_text("response body larger than " + std::to_string(max_response_body_bytes()) + " bytes", current_url), method_text,
                std::move(received_cookies));

        if (auto location = followed_location(sent.head)) {
            // A failure while draining the redirect's body does not matter: the next hop goes on.
            auto next = url::Parser::parse(*location, &current_url);
            if (next.is_error())
                return send_error_response(start, "Redirect Error", "Invalid redirect Location: " + next.error(), method_text, std::move(received_cookies));
            auto next_url = next.release_value();
            log::line("http", "redirect " + std::to_string(sent.head.status) + " \xE2\x86\x92 " + redacted_url(next_url, secret_names)
                + " (cookies so far: " + std::to_string(received_cookies.size()) + ")");
            // The method and body are rewritten for the status first. The credential check then
            // compares the old and new origins, which is why current_url moves only afterwards.
            rewrite_for_redirect(sent.head.status, hop);
            drop_credentials_on_origin_change(current_url, next_url, hop.headers);
            current_url = std::move(next_url);
            continue;
        }

        HttpResponsePayload response;
        response.status = sent.head.status;
        response.status_text = std::string(http_status::reason_phrase(sent.head.status).value_or("Unknown"));
        response.headers = collect_response_headers(sent.head);
        response.final_url = response_url;
        response.request_method = method_text;
        response.set_cookies = std::move(received_cookies);

        // A body that failed mid-read is not returned, but the record still holds the status,
        // headers and cookies from the head.
        if (sent.outcome == SendOutcome::FailedInBody) {
            response.error = client_error_text("request or response body error", current_url);
            response.duration_ms = milliseconds_since(start);
            response.timing.total_ms = milliseconds_since(start);
            return response;
        }

        std::optional<std::string> content_type;
        if (auto field = first_field(sent.head, "content-type")) {
            auto text = text::header_value_to_string(*field);
            // A value that is not plain ASCII has no usable charset parameter.
            if (text == *field)
                content_type = std::move(text);
        }
        // size_bytes counts the decoded text, not the bytes received on the wire.
        response.body = text::decode_body(std::move(sent.body), content_type);
        response.size_bytes = response.body.size();
        response.duration_ms = milliseconds_since(start);
        response.timing.total_ms = response.duration_ms;
        response.timing.ttfb_ms = first_byte_ms;
        // connect_ms is derived rather than measured: one millisecond less than the time to first
        // byte, so 120 gives 119, and 0 stays 0.
        response.timing.connect_ms = first_byte_ms > 0 ? first_byte_ms - 1 : 0;
        // A redirect status that reaches this point had no usable Location, and it is returned
        // without a final log line.
        if (!is_redirect_status(response.status))
            log::line("http", "final " + std::to_string(response.status) + " " + redacted_url(current_url, secret_names) + " set_cookies=" + std::to_string(response.set_cookies.size()));
        return response;
    }

    // Reached only when the 21st send was also a followed redirect.
    return send_error_response(start, "Too Many Redirects", "Exceeded " + std::to_string(max_redirects) + " redirects", method_text, std::move(received_cookies));
}

}
