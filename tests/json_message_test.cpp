#include "support/json/message.h"

#include <gtest/gtest.h>
#include <string>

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

}
}
