/*
 * Tests the URL parser in several ways: against the web-platform conformance data, for its exact
 * failure messages, for its size limit, for the serialised parts an HTTP client reads, and against
 * very large or malformed input. percent_decode is checked on its own. components_of turns a
 * parsed URL into the strings the URL API getters would give, and the conformance test compares
 * only the fields each data row states. parse_with_optional_base parses the base first and
 * resolves the input against it. Rows listed in skipped_rows are counted apart, and the test fails
 * once such a row starts to pass.
 */
#include "support/json/json.h"
#include "support/loopback_server.h"
#include "support/url/parser.h"
#include "support/url/percent_encoding.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mman.h>

namespace korvane::url {
namespace {

// The URL API getters, as the conformance data states its expectations.
struct Components {
    // Each field holds the string the matching getter gives, empty when the part is absent.
    std::string href, protocol, username, password, host, hostname, port, pathname, search, hash, origin;
};

Components components_of(URL const& url)
{
    Components result;
    result.href = url.serialize();
    // The URL API's protocol carries the trailing colon that scheme() leaves off.
    result.protocol = url.scheme() + ":";
    result.username = url.username();
    result.password = url.password();
    result.hostname = url.host().value_or("");
    result.port = url.port() ? std::to_string(*url.port()) : "";
    result.host = url.port() ? result.hostname + ":" + result.port : result.hostname;
    result.pathname = url.path();
    // An empty query gives an empty search, not "?". The same holds for an empty fragment and
    // hash.
    result.search = url.query() && !url.query()->empty() ? "?" + *url.query() : "";
    result.hash = url.fragment() && !url.fragment()->empty() ? "#" + *url.fragment() : "";
    result.origin = url.origin();
    return result;
}

// A base that fails to parse is returned as the result, so such a row counts as a failure even
// when its input is absolute.
Result<URL> parse_with_optional_base(std::string const& input, std::optional<std::string> const& base_text)
{
    if (!base_text)
        return Parser::parse(input);
    auto base = Parser::parse(*base_text);
    if (base.is_error())
        return base;
    return Parser::parse(input, &base.value());
}

// Rows of the data that this parser answers differently, each with why.
struct Skip {
    char const* input;
    char const* reason;
};
// Matched on the input alone, whatever the row's base.
Skip const skipped_rows[] = {
    // FIXME: these rows strip the spaces before "?"/"#" in an opaque path; the current
    // standard (opaque path state, step 3) keeps them and encodes the last one as "%20".
    { "non-special:opaque  ?hi", "the data predates the %20 rule for spaces ending an opaque path" },
    { "non-special:opaque  #hi", "the data predates the %20 rule for spaces ending an opaque path" },
};

// Returns the listed reason, or nullptr when the input is not in skipped_rows.
char const* skip_reason(std::string const& input)
{
    for (auto const& row : skipped_rows) {
        if (input == row.input)
            return row.reason;
    }
    return nullptr;
}

TEST(Url, parses_every_row_of_the_wpt_conformance_data_as_the_url_api_would)
{
    // Without the data directory the test is skipped, not failed.
    if (!testing::testdata_present())
        GTEST_SKIP() << "no conformance data at " << KORVANE_TESTDATA_DIR;
    std::ifstream file(testing::testdata_path("wpt/urltestdata.json"), std::ios::binary);
    ASSERT_TRUE(file) << "missing wpt/urltestdata.json";
    std::stringstream text;
    text << file.rdbuf();
    auto const data = json::parse_or_discarded(text.str());
    ASSERT_TRUE(data.is_array());

    int passed = 0, failed = 0, skipped = 0;
    std::vector<std::string> skipped_that_pass;
    for (auto const& row : data) {
        // Plain strings in the data's array are comment rows.
        if (!row.is_object())
            continue; // comments
        auto const input = row.at("input").get<std::string>();
        std::optional<std::string> base;
        // A null or missing base means the input is parsed on its own.
        if (row.contains("base") && row.at("base").is_string())
            base = row.at("base").get<std::string>();
        auto const result = parse_with_optional_base(input, base);
        auto const label = "input \"" + input + "\" base " + (base ? "\"" + *base + "\"" : "null");

        std::string mismatch;
        // Failure rows check only that parsing fails. Which message it gives is covered by the
        // next test.
        if (row.value("failure", false)) {
            if (result.is_ok())
                mismatch = "parsed to " + result->serialize() + " but should fail";
        } else if (result.is_error()) {
            mismatch = "failed with \"" + result.error() + "\"";
        } else {
            auto const got = components_of(result.value());
            std::pair<char const*, std::string const*> const fields[] = {
                { "href", &got.href }, { "protocol", &got.protocol }, { "username", &got.username },
                { "password", &got.password }, { "host", &got.host }, { "hostname", &got.hostname },
                { "port", &got.port }, { "pathname", &got.pathname }, { "search", &got.search },
                { "hash", &got.hash }, { "origin", &got.origin },
            };
            // Only fields present in the row are compared. Every differing field is added to one
            // mismatch text, so a single failure lists them all.
            for (auto const& [name, value] : fields) {
                if (!row.contains(name))
                    continue;
                auto const expected = row.at(name).get<std::string>();
                if (*value != expected)
                    mismatch += std::string(" ") + name + " \"" + *value + "\" (expected \"" + expected + "\")";
            }
        }

        // The comparison runs before the skip check, so a listed row is still seen when it starts
        // to pass. It counts as skipped either way and never adds a failure.
        if (auto const* reason = skip_reason(input)) {
            ++skipped;
            if (mismatch.empty())
                skipped_that_pass.push_back(input);
            else
                std::printf("skipped %s: %s\n", label.c_str(), reason);
            continue;
        }
        if (mismatch.empty()) {
            ++passed;
        } else {
            ++failed;
            ADD_FAILURE() << label << ":" << mismatch;
        }
    }
    std::printf("urltestdata.json: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // At least 500 passes, so a data file that is read wrongly or mostly empty cannot pass
    // unnoticed.
    EXPECT_GT(passed, 500);
    // gtest evaluates the streamed message only when the expectation fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(skipped_that_pass.empty()) << "a skipped row passes now, take it off the list: " << skipped_that_pass.front();
}

TEST(Url, names_each_failure_with_its_exact_message)
{
    struct Case {
        std::string input;
        // nullptr means no base.
        char const* base;
        char const* message;
    };
    Case const cases[] = {
        { "http://", nullptr, "empty host" },
        { "http://user:pass@/x", nullptr, "empty host" },
        { "https://:443", nullptr, "empty host" },
        { "file://user@/", nullptr, "invalid domain character" }, // "@" is part of a file host
        { "http://\xEF\xBF\xBD/", nullptr, "invalid international domain name" },
        { "http://ex%F0ample.com/", nullptr, "invalid international domain name" }, // decodes to U+FFFD
        { "http://xn--a.com/", nullptr, "invalid international domain name" },
        { "http://a:65536/", nullptr, "invalid port number" },
        { "http://a:1x/", nullptr, "invalid port number" },
        { "http://a:99999999999999999999/", nullptr, "invalid port number" },
        { "http://1.2.3.4.5/", nullptr, "invalid IPv4 address" },
        { "http://256.0.0.1/", nullptr, "invalid IPv4 address" },
        { "http://0x100000000/", nullptr, "invalid IPv4 address" },
        { "http://[::1/", nullptr, "invalid IPv6 address" },
        { "http://[1::2::3]/", nullptr, "invalid IPv6 address" },
        { "sc://[::1/", nullptr, "invalid IPv6 address" },
        { "http://a<b/", nullptr, "invalid domain character" },
        { "https://exa%23mple.org", nullptr, "invalid domain character" },
        { std::string("http://a\0b/", 11), nullptr, "invalid domain character" },
        { "sc://a b/", nullptr, "invalid domain character" },
        { "foo", nullptr, "relative URL without a base" },
        { "", nullptr, "relative URL without a base" },
        { "//example.com", nullptr, "relative URL without a base" },
        { "foo", "mailto:someone@example.com", "relative URL with a cannot-be-a-base base" },
        { "?x", "data:text/plain,hi", "relative URL with a cannot-be-a-base base" },
    };
    for (auto const& row : cases) {
        auto const result = parse_with_optional_base(row.input, row.base ? std::optional<std::string>(row.base) : std::nullopt);
        // ASSERT stops at the first input that parses, since there is no error message to compare.
        ASSERT_TRUE(result.is_error()) << row.input << " parsed to " << result->serialize();
        EXPECT_EQ(result.error(), row.message) << row.input;
    }
}

// 2^32 bytes, one byte more than a 32-bit length can hold.
TEST(Url, refuses_input_over_4_gib_before_reading_it)
{
    // An untouched anonymous mapping costs no memory; the parser must not read it.
    std::size_t const length = std::size_t(0xFFFFFFFF) + 1;
    // PROT_READ and MAP_NORESERVE reserve address space only. The parser has to refuse by length
    // alone, without touching the bytes.
    void* memory = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto const result = Parser::parse(std::string_view(static_cast<char const*>(memory), length));
    // Unmapped before the assertions, so the mapping is released even when they fail.
    munmap(memory, length);
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error(), "URLs more than 4 GB are not supported");
}

TEST(Url, exposes_the_serialised_parts_that_the_http_client_relies_on)
{
    struct Case {
        char const* input;
        char const* href;
        char const* host; // "-" for no host
        int port; // -1 for none
        int port_or_default;
        char const* origin;
    };
    Case const cases[] = {
        { "http://[0:0::1]:8080/a", "http://[::1]:8080/a", "[::1]", 8080, 8080, "http://[::1]:8080" },
        { "HTTP://Example.COM:80/a?b#c", "http://example.com/a?b#c", "example.com", -1, 80, "http://example.com" },
        { "https://example.com:443", "https://example.com/", "example.com", -1, 443, "https://example.com" },
        { "https://example.com:0443", "https://example.com/", "example.com", -1, 443, "https://example.com" },
        { "ws://h:443/", "ws://h:443/", "h", 443, 443, "ws://h:443" },
        { "  http://h/\t\nx  ", "http://h/x", "h", -1, 80, "http://h" },
        { "http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", -1, 80, "http://127.0.0.1" },
        { "http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/", "[1::2:0:0:3:0]", -1, 80, "http://[1::2:0:0:3:0]" },
        { "http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "[::ffff:c0a8:1]", -1, 80, "http://[::ffff:c0a8:1]" },
        { "http://b\xC3\xBC" "cher.de/", "http://xn--bcher-kva.de/", "xn--bcher-kva.de", -1, 80, "http://xn--bcher-kva.de" },
        { "sc://h/", "sc://h/", "h", -1, -1, "null" },
        { "mailto:a@b", "mailto:a@b", "-", -1, -1, "null" },
        { "file:///C|/x/../..", "file:///C:/", "", -1, -1, "null" },
        { "blob:https://a:444/x", "blob:https://a:444/x", "-", -1, -1, "https://a:444" },
        { "data:text/plain,a  #x", "data:text/plain,a %20#x", "-", -1, -1, "null" },
    };
    for (auto const& row : cases) {
        auto const result = Parser::parse(row.input);
        ASSERT_TRUE(result.is_ok()) << row.input << ": " << result.error();
        auto const& url = result.value();
        EXPECT_EQ(url.serialize(), row.href) << row.input;
        EXPECT_EQ(url.host().value_or("-"), row.host) << row.input;
        EXPECT_EQ(url.port() ? int(*url.port()) : -1, row.port) << row.input;
        EXPECT_EQ(url.port_or_default() ? int(*url.port_or_default()) : -1, row.port_or_default) << row.input;
        EXPECT_EQ(url.origin(), row.origin) << row.input;
    }

    // The same URL serves as the base for the relative parse below and for the fragment-free
    // serialisation.
    auto const url = Parser::parse("https://u:p@h/p?q#f").release_value();
    EXPECT_EQ(url.serialize(ExcludeFragment::Yes), "https://u:p@h/p?q");
    auto const relative = Parser::parse("../b?x", &url);
    ASSERT_TRUE(relative.is_ok());
    // "../b?x" against the path "/p" climbs to the root and keeps the userinfo and host of the
    // base.
    EXPECT_EQ(relative->serialize(), "https://u:p@h/b?x");
    // A host that is not opaque is lower-cased, as "EXAMPLE.com" shows. IsOpaque::Yes keeps its
    // case.
    EXPECT_EQ(Parser::parse_host("[::1]", Parser::IsOpaque::No).value(), "[::1]");
    EXPECT_EQ(Parser::parse_host("EXAMPLE.com", Parser::IsOpaque::No).value(), "example.com");
    EXPECT_EQ(Parser::parse_host("EXAMPLE.com", Parser::IsOpaque::Yes).value(), "EXAMPLE.com");
}

TEST(PercentDecode, decodes_only_a_percent_sign_followed_by_two_hex_digits)
{
    struct Case {
        std::string_view input;
        std::string_view bytes;
    };
    // A "%" not followed by two hex digits stays as it is. In "%%41" the first "%" is kept and
    // "%41" becomes "A".
    Case const cases[] = {
        { "a%20b", "a b" },
        { "%41%6a%6A", "Ajj" },
        { "%e2%82%ac", "\xE2\x82\xAC" },
        { "%FF%00x", std::string_view("\xFF\0x", 3) }, // bytes, not necessarily UTF-8 or text
        { "%", "%" },
        { "%4", "%4" }, // cut short at the end
        { "%%41", "%A" },
        { "%G1%1G", "%G1%1G" },
        { "100%", "100%" },
        { "%2525", "%25" }, // decoded once only
        { "+", "+" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(percent_decode(row.input), row.bytes) << row.input;
}

// Huge or malformed inputs must not crash the parser. Rows with an href must also parse to exactly
// that text.
TEST(Url, survives_hostile_input_without_crashing)
{
    std::string const long_path(4'000'000, 'a');
    std::string dot_dots;
    // 10,000 "../" segments, far more than the path has to climb, all collapsing to the root.
    for (int i = 0; i < 10'000; ++i)
        dot_dots += "../";
    std::string encoded_dot_dots;
    for (int i = 0; i < 10'000; ++i)
        encoded_dot_dots += "%2e%2E/";
    std::string const percents(200'000, '%');
    std::string const at_signs(100'000, '@');
    std::string const colons(100'000, ':');
    std::string const brackets(100'000, '[');
    std::string long_unicode_host;
    for (int i = 0; i < 50'000; ++i)
        long_unicode_host += "\xC3\xA9";
    // The explicit length of 16 keeps the embedded NUL bytes, which a C string would cut off.
    std::string const nuls("\0\0\0http://a/\0b\0", 16);

    struct Case {
        std::string input;
        std::optional<std::string> href; // nullopt: any failure is fine
    };
    std::vector<Case> const cases = {
        { "http://h/" + long_path, "http://h/" + long_path },
        { "http://" + long_path + "/", "http://" + long_path + "/" },
        { "http://h/" + dot_dots + "b", "http://h/b" },
        { "http://h/" + encoded_dot_dots + "b", "http://h/b" },
        { "file:///C:/" + dot_dots, "file:///C:/" },
        { "http://h/" + percents + "?" + percents + "#" + percents, "http://h/" + percents + "?" + percents + "#" + percents },
        { "http://" + percents + "/", std::nullopt },
        { "sc://" + percents + "/", "sc://" + percents + "/" },
        { "http://u" + at_signs + "h/", std::nullopt },
        { "http://" + colons, std::nullopt },
        { "http://[" + colons + "]/", std::nullopt },
        { "http://" + brackets, std::nullopt },
        { "http://" + long_unicode_host + "/", std::nullopt },
        { nuls, "http://a/%00b" },
        { "http://h/\xFF\xFE?\xC3#\xE2\x82", "http://h/%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD" },
        { "http://\xFF/", std::nullopt },
        { "\xF0\x9F\x92\xA9:\x80", std::nullopt },
        { "sc:\xED\xA0\x80", "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD" }, // an encoded surrogate is three bad bytes
        { std::string(100'000, '\t') + "http://h/", "http://h/" },
        { std::string(100'000, '/'), std::nullopt },
    };
    for (auto const& row : cases) {
        auto const result = Parser::parse(row.input);
        // Only 40 characters of the input appear in failure output, because several inputs run to
        // millions of bytes.
        auto const label = row.input.substr(0, 40);
        if (row.href) {
            ASSERT_TRUE(result.is_ok()) << label << ": " << result.error();
            // EXPECT_TRUE on the comparison, instead of EXPECT_EQ, keeps gtest from printing both
            // huge strings. Only 80 characters of the result are shown.
            EXPECT_TRUE(result->serialize() == *row.href) << label << " gave " << result->serialize().substr(0, 80);
        }
    }
}

}
}
