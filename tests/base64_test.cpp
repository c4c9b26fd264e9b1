/*
 * Tests base64 in the standard alphabet with "=" padding. Fixed vectors are checked both ways, and
 * every byte value must survive a round trip. The streaming Encoder, fed in pieces, must match a
 * one-shot encode. Non-canonical text must be refused with the decoder's exact message.
 */
#include "support/base64/base64.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

TEST(Base64, EncodesTheRfc4648TestVectorsAndDecodesThemBack)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    using namespace std::string_literals;
    // The last two rows reach "+" and "/". The first of them holds a NUL, so it is built with the
    // `s` suffix; a plain char pointer would end the string at that zero byte.
    Case const cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "\0\xFF\xFE"s, "AP/+" },
        { "\xFB\xFF", "+/8=" },
    };
    for (auto const& row : cases) {
        EXPECT_EQ(base64::encode(row.bytes), row.text);
        auto decoded = base64::decode(row.text);
        ASSERT_TRUE(decoded.is_ok()) << row.text << ": " << decoded.error();
        EXPECT_EQ(decoded.value(), row.bytes);
    }
}

TEST(Base64, EveryByteValueSurvivesARoundTrip)
{
    std::string bytes;
    // 769 bytes. Since 7 and 256 share no factor, i*7%256 takes every byte value. 769 = 3*256 + 1
    // leaves one byte over, so the text ends in "==".
    for (int i = 0; i < 256 * 3 + 1; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    auto decoded = base64::decode(base64::encode(bytes));
    ASSERT_TRUE(decoded.is_ok());
    EXPECT_EQ(decoded.value(), bytes);
}

TEST(Base64, BytesEncodedInPiecesGiveTheTextOfAllAtOnce)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += static_cast<char>(i * 37 % 256);
    // Every length, cut into pieces of every size, so a piece ends at each
    // place within a group of three.
    for (size_t length = 0; length <= bytes.size(); ++length) {
        auto whole = bytes.substr(0, length);
        for (size_t piece = 1; piece <= 7; ++piece) {
            base64::Encoder encoder;
            encoder.reserve(length);
            for (size_t at = 0; at < length; at += piece)
                encoder.append(std::string_view(whole).substr(at, piece));
            // An empty append at the end must leave the output unchanged.
            encoder.append("");
            EXPECT_EQ(encoder.finish(), base64::encode(whole)) << "length " << length << ", pieces of " << piece;
        }
    }
}

TEST(Base64, RejectsNonCanonicalInputWithTheDecodersMessage)
{
    struct Case {
        char const* note;
        std::string text;
        std::string message;
    };
    // A bad byte is reported by value and offset; 32 is a blank and 61 is "=". The byte check runs
    // before the length check: "Zg===" fails at offset 2, not on its length. A length of 4n+1 is
    // "Invalid input length"; 4n+2 and 4n+3 are "Invalid padding". In "Zh==" one output byte uses
    // 8 of the 12 bits, and the last symbol's unused 4 bits must be zero.
    Case const cases[] = {
        { "a blank", "Zm9 v", "Invalid symbol 32, offset 3." },
        { "a line break between quads", "Zm9v\nYmFy", "Invalid symbol 10, offset 4." },
        { "URL-safe alphabet", "-_8=", "Invalid symbol 45, offset 0." },
        { "the first bad symbol is reported", "Zm*vYm$y", "Invalid symbol 42, offset 2." },
        { "padding inside the text", "Zg==Zm9v", "Invalid symbol 61, offset 2." },
        { "padding as the first symbol of the last quad", "Zm9v=", "Invalid symbol 61, offset 4." },
        { "padding after one symbol", "Z===", "Invalid symbol 61, offset 1." },
        { "a symbol after padding", "Zm=v", "Invalid symbol 61, offset 2." },
        { "too much padding", "Zg===", "Invalid symbol 61, offset 2." },
        { "a lone last symbol", "Zm9vY", "Invalid input length: 5" },
        { "a single symbol", "Z", "Invalid input length: 1" },
        { "missing padding", "Zg", "Invalid padding" },
        { "missing one padding", "Zg=", "Invalid padding" },
        { "missing padding after three", "Zm8", "Invalid padding" },
        { "unused bits set, one byte", "Zh==", "Invalid last symbol 104, offset 1." },
        { "unused bits set, two bytes", "Zm9=", "Invalid last symbol 57, offset 2." },
        { "unused bits set after a full quad", "Zm9vYh==", "Invalid last symbol 104, offset 5." },
        { "a non-ASCII byte", "Zm9\xC3\xA9", "Invalid symbol 195, offset 3." },
    };
    for (auto const& row : cases) {
        auto decoded = base64::decode(row.text);
        ASSERT_TRUE(decoded.is_error()) << row.note;
        EXPECT_EQ(decoded.error(), row.message) << row.note;
    }
}
