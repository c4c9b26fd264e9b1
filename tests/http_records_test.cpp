#include "http/diagnostics.h"
#include "http/execute_request.h"
#include "support/http_status/reason_phrase.h"
#include "http/request_parts.h"
#include "support/url/parser.h"

#include <gtest/gtest.h>

namespace korvane::http {
namespace {

constexpr char const* valid_payload = R"({"method":"GET","url":"http://127.0.0.1/","headers":[],"body_type":"none","ignore_ssl":false})";

json::Json with(char const* patch_text)
{
    auto payload = json::Json::parse(valid_payload);
    // A shallow update, so that a null value stays a null value.
    payload.update(json::Json::parse(patch_text));
    return payload;
}

TEST(HttpRecords, the_payload_reader_gives_the_strict_reader_texts)
{
    struct Case {
        char const* note;
        json::Json payload;
        char const* error; // nullptr: reads
    };
    Case const cases[] = {
        { "extra keys are ignored", with(R"({"extra":{"any":[1]}})"), nullptr },
        { "the three optional fields accept null", with(R"({"body":null,"form_data":null,"timeout_ms":null})"), nullptr },
        { "a missing required field is named", json::Json::parse(R"({"method":"GET","url":"u","headers":[],"body_type":"none"})"), "missing field `ignore_ssl`" },
        { "values are read before missing fields are looked for", json::Json::parse(R"({"method":5,"headers":[],"body_type":"none","ignore_ssl":true})"), "invalid type: integer `5`, expected a string" },
        { "keys are read in ascending byte order", with(R"({"url":1,"body":2})"), "invalid type: integer `2`, expected a string" },
        { "null is a wrong type for a required field", with(R"({"ignore_ssl":null})"), "invalid type: null, expected a boolean" },
        { "a negative time-out", with(R"({"timeout_ms":-1})"), "invalid value: integer `-1`, expected u64" },
        { "a fractional time-out", with(R"({"timeout_ms":1.5})"), "invalid type: floating point `1.5`, expected u64" },
        { "a time-out beyond 64 bits is a float", with(R"({"timeout_ms":1e30})"), "invalid type: floating point `1000000000000000000000000000000.0`, expected u64" },
        { "the largest 64-bit time-out reads", with(R"({"timeout_ms":18446744073709551615})"), nullptr },
        { "headers must be a list", with(R"({"headers":{}})"), "invalid type: map, expected a sequence" },
        { "a header row needs all three fields", with(R"({"headers":[{"key":"a","value":"b"}]})"), "missing field `enabled`" },
        { "a header row as a short array", with(R"({"headers":[["a","b"]]})"), "invalid length 2, expected struct KeyValue with 3 elements" },
        { "a header row as a string", with(R"({"headers":["a"]})"), "invalid type: string \"a\", expected struct KeyValue" },
        { "a form row needs its type", with(R"({"form_data":[{"key":"a","enabled":true}]})"), "missing field `type`" },
        { "a form row as a short array", with(R"({"form_data":[["a","text","v",null]]})"), "invalid length 4, expected struct FormDataPart with 5 elements" },
        { "an array payload of 7", json::Json::parse(R"(["GET","u",[],null,"none",null,null])"), "invalid length 7, expected struct HttpRequestPayload with 8 elements" },
        { "an array payload of 9", json::Json::parse(R"(["GET","u",[],null,"none",null,null,false,1])"), "invalid length 9, expected fewer elements in array" },
        { "an array payload of 8 with nulls", json::Json::parse(R"(["GET","u",[["a","b",true]],null,"none",[["k","file",null,"/p",true]],null,false])"), nullptr },
        { "a payload that is no record", json::Json("x"), "invalid type: string \"x\", expected struct HttpRequestPayload" },
        { "a payload of null", json::Json(nullptr), "invalid type: null, expected struct HttpRequestPayload" },
    };
    for (auto const& row : cases) {
        auto result = read_http_request_payload(row.payload);
        if (!row.error) {
            EXPECT_TRUE(result.is_ok()) << row.note << ": " << (result.is_error() ? result.error() : "");
            continue;
        }
        ASSERT_TRUE(result.is_error()) << row.note;
        EXPECT_EQ(result.error(), row.error) << row.note;
    }
}

TEST(HttpRecords, the_array_form_fills_every_field_in_declaration_order)
{
    auto result = read_http_request_payload(json::Json::parse(
        R"(["post","http://h/",[["X-A","1",true]],"b","form-data",[["k","file",null,"/p",true],{"key":"t","type":"text","value":"v","enabled":false}],18446744073709551615,true])"));
    ASSERT_TRUE(result.is_ok()) << result.error();
    auto const& payload = result.value();
    EXPECT_EQ(payload.method, "post");
    EXPECT_EQ(payload.url, "http://h/");
    ASSERT_EQ(payload.headers.size(), 1u);
    EXPECT_EQ(payload.headers[0].key, "X-A");
    EXPECT_TRUE(payload.headers[0].enabled);
    EXPECT_EQ(payload.body, "b");
    EXPECT_EQ(payload.body_type, "form-data");
    ASSERT_EQ(payload.form_data->size(), 2u);
    EXPECT_EQ((*payload.form_data)[0].file_path, "/p");
    EXPECT_FALSE((*payload.form_data)[0].value.has_value());
    EXPECT_EQ((*payload.form_data)[1].value, "v");
    EXPECT_EQ(payload.timeout_ms, 18446744073709551615ull);
    EXPECT_TRUE(payload.ignore_ssl);
}

TEST(HttpRecords, a_success_record_serialises_compactly_with_its_keys_in_order)
{
    HttpResponsePayload response;
    response.status = 200;
    response.status_text = "OK";
    response.headers = { { "x-foo", "a, b" } };
    response.set_cookies = { { "http://h/", "sid=1; Path=/" } };
    response.final_url = "http://h/";
    response.body = "caf\xC3\xA9 \"q\"";
    response.size_bytes = 10;
    response.duration_ms = 12;
    response.timing = { 12, std::nullopt, 4, 5 };
    response.request_method = "GET";
    EXPECT_EQ(json::to_compact_text(to_json(response)),
        R"({"status":200,"status_text":"OK","headers":{"x-foo":"a, b"},"set_cookies":[{"url":"http://h/","value":"sid=1; Path=/"}],)"
        R"("final_url":"http://h/","body":"café \"q\"","size_bytes":10,"duration_ms":12,)"
        R"("timing":{"total_ms":12,"dns_ms":null,"connect_ms":4,"ttfb_ms":5},"error":null,"request_method":"GET"})");
}

TEST(HttpRecords, a_failure_record_has_empty_parts_and_nulls)
{
    auto response = execute_request([] {
        HttpRequestPayload payload;
        payload.method = "BAD METHOD";
        payload.url = "http://127.0.0.1/";
        payload.body_type = "none";
        return payload;
    }());
    response.duration_ms = 0;
    response.timing.total_ms = 0;
    EXPECT_EQ(json::to_compact_text(to_json(response)),
        R"({"status":0,"status_text":"Invalid Method","headers":{},"set_cookies":[],"final_url":null,"body":"","size_bytes":0,)"
        R"("duration_ms":0,"timing":{"total_ms":0,"dns_ms":null,"connect_ms":null,"ttfb_ms":null},"error":"invalid HTTP method","request_method":null})");
}

// The reply text is written without building a JSON value first; it must be
// the JSON library's own text for every record, odd bytes included.
TEST(HttpRecords, the_reply_text_is_the_json_librarys_text_of_the_record)
{
    std::string every_control_character;
    for (int c = 0; c < 0x20; ++c)
        every_control_character += static_cast<char>(c);
    struct Case {
        char const* note;
        std::string text;
    };
    Case const texts[] = {
        { "empty", "" },
        { "plain", "{\"ok\":true}" },
        { "control characters", every_control_character + "\x7F" },
        { "quotes and backslashes", "\"\\\"\\\\/" },
        { "two-, three- and four-byte characters", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBB\xBF \xF4\x8F\xBF\xBF" },
        { "a lone continuation byte", "a\x80" "b" },
        { "a sequence cut short at the end", "ab\xC3" },
        { "a sequence cut short before ASCII", "\xE2\x82x" },
        { "an overlong form", "\xC0\xAF\xE0\x80\xAF" },
        { "a surrogate", "\xED\xA0\x80" },
        { "past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80" },
        { "bytes no UTF-8 uses", "\xFE\xFF" },
    };
    for (auto const& row : texts) {
        // Plain text around the odd bytes puts them at every place in a block of eight.
        for (size_t around = 0; around <= 9; ++around) {
            auto text = std::string(around, 'p') + row.text + std::string(around * 2, 'q');
            HttpResponsePayload response;
            response.status = 599;
            response.status_text = text;
            response.headers = { { "a", text }, { text, "b" } };
            response.set_cookies = { { text, "v" }, { "u", text } };
            response.final_url = text;
            response.body = text;
            response.size_bytes = 18446744073709551615ull;
            response.duration_ms = 0;
            response.timing = { 7, 1, std::nullopt, 0 };
            response.error = text;
            response.request_method = text;
            auto const expected = json::to_compact_text(to_json(response));
            EXPECT_EQ(to_compact_text(response), expected) << row.note << ", " << around;
            EXPECT_EQ(to_compact_text_handing_back_body(std::move(response)), expected) << row.note << ", " << around;
        }
    }
    EXPECT_EQ(to_compact_text(HttpResponsePayload {}), json::to_compact_text(to_json(HttpResponsePayload {})));
    EXPECT_EQ(to_compact_text_handing_back_body(HttpResponsePayload {}), json::to_compact_text(to_json(HttpResponsePayload {})));
}

// A long body is written a megabyte at a time; characters and escapes that
// fall on either side of a megabyte's end come out as in one piece.
TEST(HttpRecords, a_long_body_written_in_slices_is_the_same_text)
{
    constexpr size_t megabyte = 1 << 20;
    std::string const odd[] = { "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\"", "\n", "\x01" };
    for (auto const& piece : odd) {
        for (size_t before = 0; before <= 4; ++before) {
            std::string body;
            for (size_t boundary = megabyte; boundary <= 3 * megabyte; boundary += megabyte) {
                body.resize(boundary - before, 'x');
                body += piece;
            }
            body += std::string(5000, 'y');
            HttpResponsePayload response;
            response.status = 200;
            response.body = body;
            response.size_bytes = body.size();
            auto const expected = json::to_compact_text(to_json(response));
            ASSERT_EQ(to_compact_text_handing_back_body(std::move(response)), expected) << piece.size() << "-byte piece, " << before << " before the boundary";
        }
    }
}

TEST(HttpRecords, methods_are_standard_names_or_tokens)
{
    struct Case {
        char const* input;
        std::optional<std::string> method;
    };
    Case const cases[] = {
        { "GET", "GET" },
        { "PATCH", "PATCH" },
        { "QUERY", "QUERY" },
        { "M-SEARCH", "M-SEARCH" },
        { "", std::nullopt },
        { "GE T", std::nullopt },
        { "GET\n", std::nullopt },
        { "GET(", std::nullopt },
        { "\xC3\x89T", std::nullopt },
    };
    for (auto const& row : cases)
        EXPECT_EQ(parse_method(row.input), row.method) << row.input;
}

TEST(HttpRecords, status_codes_get_their_registered_reason_or_unknown)
{
    EXPECT_EQ(http_status::reason_phrase(200), "OK");
    EXPECT_EQ(http_status::reason_phrase(404), "Not Found");
    EXPECT_EQ(http_status::reason_phrase(418), "I'm a teapot");
    EXPECT_EQ(http_status::reason_phrase(511), "Network Authentication Required");
    EXPECT_EQ(http_status::reason_phrase(299), std::nullopt);
    EXPECT_EQ(http_status::reason_phrase(999), std::nullopt);
}

TEST(HttpRecords, log_lines_show_the_url_as_typed_without_its_secrets)
{
    struct Case {
        char const* url;
        char const* logged;
        std::vector<std::string> secret_query_names = {};
    };
    Case const cases[] = {
        { "https://user:secret@host/", "https://user:***@host/" },
        { "https://user:se:cr@et@host:8080/p?q=a:b@c", "https://user:***@host:8080/p?q=a:b@c" },
        { "http://user@host/", "http://user@host/" },
        { "http://user:@host/", "http://user:@host/" },
        { "http://host/path?x=user:pw@y", "http://host/path?x=user:pw@y" },
        { " HTTP:\\\\u:p@h#f", " HTTP:\\\\u:***@h#f" },
        { "not a url", "not a url" },
        // The parser drops tabs and newlines before it looks for the user information.
        { "http:/\t/alice:PASS@host/", "http:/\t/alice:***@host/" },
        { "http:\n//alice:PASS@host/", "http:\n//alice:***@host/" },
        { "http://alice:PA\tSS@host/", "http://alice:***@host/" },
        // A URL the parser refuses is masked by the same reading.
        { "http://alice:PASS@ho st/", "http://alice:***@ho st/" },
        // Only the parameters the authentication named, whatever their encoding.
        { "http://host/?a=1&api_key=K3Y&b=2#api_key=frag", "http://host/?a=1&api_key=***&b=2#api_key=frag", { "api_key" } },
        { "http://host/?my+key=one&my%20key=two&key=three", "http://host/?my+key=***&my%20key=***&key=three", { "my key" } },
        { "http://host/?api_key=&api_key", "http://host/?api_key=&api_key", { "api_key" } },
        { "http://host/?api_\nkey=K3Y", "http://host/?api_\nkey=***", { "api_key" } },
        { "http://u:p@host/?token=T", "http://u:***@host/?token=***", { "token" } },
    };
    for (auto const& row : cases) {
        auto parsed = url::Parser::parse(row.url);
        EXPECT_EQ(redacted_typed_url(row.url, parsed, row.secret_query_names), row.logged) << row.url;
    }
}

TEST(HttpRecords, serialised_urls_in_log_lines_mask_the_password_and_the_named_parameters)
{
    auto parsed = url::Parser::parse("http://u:p@host/a?token=T&x=1&token=U#token=V");
    ASSERT_TRUE(parsed.is_ok());
    EXPECT_EQ(redacted_url(parsed.value(), { "token" }), "http://u:***@host/a?token=***&x=1&token=***#token=V");
    EXPECT_EQ(redacted_url(parsed.value(), {}), "http://u:***@host/a?token=T&x=1&token=U#token=V");
}

}
}
