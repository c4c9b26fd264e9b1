#include "support/json/message.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::json {
namespace {

std::string nested(std::size_t levels, std::string_view inner = "1")
{
    std::string text;
    for (std::size_t level = 0; level < levels; ++level)
        text += level % 2 ? "[" : "{\"a\":";
    text += inner;
    for (std::size_t level = levels; level-- > 0;)
        text += level % 2 ? "]" : "}";
    return text;
}

TEST(JsonMessage, builds_the_same_tree_as_the_library_for_messages_within_the_bound)
{
    // Each of these once tripped a hand-written tree builder: keys repeated
    // (the last one wins), siblings after a closed container, every kind of
    // number, escapes, and containers left empty.
    std::string const texts[] = {
        R"({"cmd":"x","args":{"a":[1,[2,[3]],{"b":{}}],"c":[]},"window":null})",
        R"({"k":1,"k":{"again":[true,false,null]}})",
        R"({"n":[-1,18446744073709551615,1.5e300,0,-0.0,3]})",
        R"({"s":"\u00e4\ud83d\ude00\n\"","nested strings":"[[[[{{{{"})",
        R"({"args":[[],{},[[]],[{}]],"after":"still read"})",
        R"( { } )",
        "{\"deep\":" + nested(512) + ",\"next\":2}",
    };
    for (auto const& text : texts) {
        auto message = parse_message(text);
        EXPECT_EQ(message.members, Json::parse(text)) << text;
        EXPECT_TRUE(message.too_deep.empty()) << text;
    }
}

TEST(JsonMessage, leaves_out_members_nested_deeper_than_the_bound_and_names_them)
{
    struct Case {
        std::string text;
        Json members;
        std::vector<std::string> too_deep;
    };
    Case const cases[] = {
        { "{\"cmd\":\"x\",\"args\":" + nested(513) + "}", { { "cmd", "x" } }, { "args" } },
        { "{\"args\":" + nested(100'000) + ",\"cmd\":\"x\",\"window\":\"main\"}", { { "cmd", "x" }, { "window", "main" } }, { "args" } },
        { "{\"a\":" + nested(600) + ",\"b\":" + nested(512) + ",\"c\":" + nested(700) + "}", { { "b", Json::parse(nested(512)) } }, { "a", "c" } },
        // Deep inside a member that is otherwise shallow.
        { "{\"args\":{\"payload\":{\"x\":[1," + nested(600) + "]}}}", Json::object(), { "args" } },
    };
    for (auto const& row : cases) {
        auto message = parse_message(row.text);
        EXPECT_EQ(message.members, row.members) << row.text.substr(0, 80);
        EXPECT_EQ(message.too_deep, row.too_deep) << row.text.substr(0, 80);
    }
}

TEST(JsonMessage, answers_discarded_for_text_that_is_not_a_json_object)
{
    std::string const texts[] = {
        "",
        "cmd=x",
        "[1,2]",
        "\"text\"",
        R"({"cmd":"x")",
        R"({"cmd":"x"} trailing)",
        R"({"n":1e400})",
        "{\"s\":\"\xff\"}",
        // Never closed, and far deeper than the bound.
        "{\"args\":" + std::string(1'000'000, '['),
        std::string(1'000'000, '[') + std::string(1'000'000, ']'),
    };
    for (auto const& text : texts) {
        auto message = parse_message(text);
        EXPECT_TRUE(message.members.is_discarded()) << text.substr(0, 80);
        EXPECT_TRUE(message.too_deep.empty()) << text.substr(0, 80);
    }
}

// The library's own strict parser is the reference: every text below must be
// accepted or refused alike, and an accepted one must give the same value.
void expect_read_as_the_library_reads(std::string const& text)
{
    auto const reference = Json::parse(text, nullptr, false);
    auto const message = parse_message(text);
    std::string const shown = text.size() > 80 ? text.substr(0, 80) + "…" : text;
    ASSERT_EQ(message.members.is_discarded(), reference.is_discarded()) << shown;
    if (reference.is_discarded())
        return;
    EXPECT_EQ(message.members, reference) << shown;
    // Equal numbers of another kind compare equal; their text tells them apart.
    EXPECT_EQ(message.members.dump(), reference.dump()) << shown;
}

std::string member(std::string_view value)
{
    return "{\"v\":" + std::string(value) + "}";
}

TEST(JsonMessage, reads_strings_escapes_and_numbers_as_the_library_does)
{
    // Each row is a member's value; accepted and refused rows alike.
    std::string const values[] = {
        // Escapes, all of them, and \u in either case.
        R"("\" \\ \/ \b \f \n \r \t")",
        R"("\u0000 \u001f \u00e9 \u20AC \uFFFF")",
        R"("\ud83d\ude00 \uD834\uDD1E")",
        R"("\u12g4")",
        R"("\u12")",
        R"("\x41")",
        R"("\)",
        // Backslashes before a quote: an even run ends the string, an odd one escapes it.
        R"("a\\")",
        R"("a\\\\")",
        R"("\\\"x\\")",
        R"(["a\\","b"])",
        R"(["\\\\\"","\"\\"])",
        R"("\\\\\")",
        // Raw control characters are refused, DEL is not.
        "\"a\x01\"",
        "\"\x1f\"",
        "\"tab\there\"",
        "\"line\nbreak\"",
        "\"\x7f\"",
        // UTF-8: well-formed at each length and at the edges of its ranges,
        // then overlong forms, surrogates, past U+10FFFF, cut short.
        "\"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf\"",
        "\"\xc0\x80\"",
        "\"\xc1\xbf\"",
        "\"\xe0\x9f\xbf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf0\x8f\xbf\xbf\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf5\x80\x80\x80\"",
        "\"\xff\"",
        "\"\x80\"",
        "\"\xe2\x82\"",
        "\"\xe2\x82\xac\xac\"",
        "\"\xe2\x28\xa1\"",
        // Numbers.
        "0",
        "-0",
        "-0.0",
        "1e2",
        "1E+2",
        "-1.5e-3",
        "9223372036854775807",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "1e-400",
        "1e400",
        "-1e400",
        "01",
        "-01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "0x10",
        // Literals and white space.
        "true",
        "tru",
        "truex",
        "nul",
        "[ true ,\tfalse\r\n, null ]",
        "[1,]",
        "[,1]",
        "\f1",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({1:2})",
        R"({"a":1 "b":2})",
    };
    for (auto const& value : values)
        expect_read_as_the_library_reads(member(value));

    std::string const texts[] = {
        // A byte order mark opens a text; anywhere else it is not JSON.
        "\xef\xbb\xbf{\"v\":1}",
        "\xef\xbb{\"v\":1}",
        "{\"v\":1}\xef\xbb\xbf",
        " \xef\xbb\xbf{\"v\":1}",
        // Cut off inside a string, an escape or a key.
        "{\"v\":\"abc",
        "{\"v\":\"abc\\",
        "{\"v\":\"abc\\\\\\\"",
        "{\"v\":\"\\u00",
        "{\"v",
        "{\"v\":\"\xe2\x82",
    };
    for (auto const& text : texts)
        expect_read_as_the_library_reads(text);
}

TEST(JsonMessage, reads_an_escaped_surrogate_without_its_partner_as_the_replacement_character)
{
    // A page's text may hold a lone UTF-16 surrogate (a byte of a binary
    // body read as text, half of an emoji cut off); JSON.stringify writes it
    // as an escape, and the call must still arrive.
    struct Case {
        std::string_view escaped;
        std::string_view read;
    };
    Case const cases[] = {
        { R"(a\ud800c)", "a\uFFFDc" },
        { R"(\ud83d)", "\uFFFD" },
        { R"(\ude00)", "\uFFFD" },
        { R"(\ude00\ud83d)", "\uFFFD\uFFFD" },
        { R"(\ud83d\u0041)", "\uFFFDA" },
        { R"(\ud83d\n)", "\uFFFD\n" },
        { R"(\ud83d\ud83d\ude00)", "\uFFFD\U0001F600" },
        { R"(\udbff\udfff\udc00)", "\U0010FFFF\uFFFD" },
        { R"(\ud800\\ude00)", "\uFFFD\\ude00" },
    };
    for (auto const& row : cases) {
        auto const text = R"({"cmd":"plugin:fs|write_text_file","args":{"data":")" + std::string(row.escaped) + R"("}})";
        auto const message = parse_message(text);
        ASSERT_TRUE(message.members.is_object()) << row.escaped;
        EXPECT_EQ(message.members["args"]["data"].get<std::string>(), row.read) << row.escaped;
        EXPECT_EQ(message.members["cmd"], "plugin:fs|write_text_file");
    }
    // In a key too, and a broken escape after a lone surrogate is still refused.
    EXPECT_EQ(parse_message(R"({"k\udc00":1})").members, Json::parse("{\"k\xEF\xBF\xBD\":1}"));
    EXPECT_TRUE(parse_message(R"({"v":"\ud800\u12"})").members.is_discarded());
    EXPECT_TRUE(parse_message(R"({"v":"\ud800)").members.is_discarded());
}

TEST(JsonMessage, reads_strings_whose_special_bytes_fall_anywhere_in_an_eight_byte_word)
{
    // Plain bytes are taken eight at a time, so a quote, an escape, a
    // multi-byte character, a control character or the end of the text is
    // tried at every offset of a word and past it.
    std::string const specials[] = { "\\\"", "\\n", "\\u00e9", "\xc3\xa9", "\xf0\x9f\x98\x80", "\x01", "\xc3", "\\", "\xed\xa0\x80" };
    for (std::size_t before = 0; before < 20; ++before) {
        for (auto const& special : specials) {
            for (std::size_t after : { 0, 1, 7, 8, 9 }) {
                auto const value = std::string(before, 'a') + special + std::string(after, 'b');
                expect_read_as_the_library_reads(member("\"" + value + "\""));
                // The text ends inside the string.
                expect_read_as_the_library_reads("{\"v\":\"" + value);
            }
        }
    }
}

TEST(JsonMessage, reads_very_long_strings_whole)
{
    // An exported collection arrives as one string of megabytes: mostly
    // plain text, escaped quotes and line breaks every few bytes, some
    // characters outside ASCII.
    std::string plain(8 << 20, 'x');
    std::string escaped;
    std::string expected;
    while (escaped.size() < (8 << 20)) {
        escaped += R"(\n    \"name\": \"Caf\u00e9 \u2192 )" "\xe2\x82\xac" R"(\",)";
        expected += "\n    \"name\": \"Caf\xc3\xa9 \xe2\x86\x92 \xe2\x82\xac\",";
    }
    struct Case {
        std::string text;
        std::string value;
    };
    Case const cases[] = {
        { member("\"" + plain + "\""), plain },
        { member("\"" + escaped + "\""), expected },
        { member("[\"" + plain + "\",\"" + escaped + "\"]"), {} },
    };
    for (auto const& row : cases) {
        auto const message = parse_message(row.text);
        ASSERT_FALSE(message.members.is_discarded());
        if (!row.value.empty())
            EXPECT_TRUE(message.members["v"] == row.value);
        else
            EXPECT_EQ(message.members, Json::parse(row.text));
    }
    // One bad byte deep inside is still found.
    plain[5'000'001] = '\x02';
    EXPECT_TRUE(parse_message(member("\"" + plain + "\"")).members.is_discarded());
    plain[5'000'001] = '\xff';
    EXPECT_TRUE(parse_message(member("\"" + plain + "\"")).members.is_discarded());
}

}
}
