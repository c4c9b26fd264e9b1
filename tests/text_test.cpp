/*
 * Tests the text helpers on fixed cases: the compiled encoding-label table and its lookup against
 * the published Encoding Standard data, body decoding by Content-Type charset and byte order mark,
 * replacement of malformed input, header values, Unicode whitespace trimming, upper-casing, and
 * the UTF-8 checkers and decoder. Expected strings are UTF-8 literals, so each result is compared
 * as UTF-8 bytes. Byte strings with embedded NULs use the s suffix, because a plain literal would
 * end at the first NUL.
 */
#include "support/json/json.h"
#include "support/loopback_server.h"
#include "support/text/body_decoding.h"
#include "support/text/unicode.h"
#include "support/text/utf8.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using namespace korvane;

namespace {

// One row of the included table; each row the .inc file supplies must initialise these two fields,
// label first.
struct LabelEntry {
    std::string_view label;
    std::string_view name;
};

// The compiled-in table itself, so it can be compared with the published one.
constexpr LabelEntry compiled_labels[] = {
#include "support/text/encoding_labels.inc"
};

// Reads encodings.json as an array of groups, each with an "encodings" list whose items carry
// "name" and "labels", and maps every label to its encoding's name. A label listed twice keeps the
// last name it is given.
std::map<std::string, std::string> published_labels()
{
    std::ifstream file(korvane::testing::testdata_path("whatwg/encodings.json"));
    auto groups = json::Json::parse(file);
    std::map<std::string, std::string> labels;
    for (auto const& group : groups) {
        for (auto const& encoding : group["encodings"]) {
            for (auto const& label : encoding["labels"])
                labels[label.get<std::string>()] = encoding["name"].get<std::string>();
        }
    }
    return labels;
}

}

TEST(EncodingLabels, CompiledTableIsExactlyTheEncodingStandardsTable)
{
    if (!korvane::testing::testdata_present())
        GTEST_SKIP() << "no conformance data at " << KORVANE_TESTDATA_DIR;
    auto published = published_labels();
    std::map<std::string, std::string> compiled;
    for (auto const& entry : compiled_labels)
        compiled[std::string(entry.label)] = std::string(entry.name);
    // Map equality catches missing, extra and misnamed labels. A label repeated in the array
    // collapses into one map key, though, so the next line compares the array's row count with the
    // number of distinct published labels.
    EXPECT_EQ(compiled, published);
    EXPECT_EQ(std::size(compiled_labels), published.size()) << "a label appears twice in the compiled table";
    // Runs the real lookup on every published label, so the lookup itself is checked and not just
    // the table it reads.
    for (auto const& [label, name] : published)
        EXPECT_EQ(text::encoding_for_label(label), name) << label;
}

TEST(EncodingLabels, LookupTrimsAsciiWhitespaceAndIgnoresAsciiCase)
{
    struct Case {
        std::string_view label;
        std::optional<std::string> name;
    };
    // A nullopt name means the label is not recognised, whether it is empty, unknown, or wrapped
    // in bytes that are not ASCII whitespace or ASCII letters.
    Case const cases[] = {
        { " LATIN1\t", "windows-1252" },
        { "\n\fUtF-8\r ", "UTF-8" },
        // Latin-1 labels mean windows-1252 on the web.
        { "iso-8859-1", "windows-1252" },
        { "utf-16", "UTF-16LE" },
        { "iso-2022-kr", "replacement" },
        { "x-sjis", "Shift_JIS" },
        { "utf-7", std::nullopt },
        { "", std::nullopt },
        { "utf-8\xC2\xA0", std::nullopt }, // a no-break space is not ASCII whitespace
        // "K" with a Kelvin sign only lower-cases to "k" outside ASCII.
        { "\xE2\x84\xAAoi8-r", std::nullopt },
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::encoding_for_label(row.label), row.name) << row.label;
}

TEST(DecodeBody, DecodesByTheCharsetOfTheContentType)
{
    struct Case {
        char const* note;
        std::string bytes;
        std::optional<std::string_view> content_type;
        std::string expected;
    };
    using namespace std::string_literals;
    // Decoding falls back to UTF-8 with no Content-Type, no charset, an unknown label, or a string
    // with no type/subtype such as "charset=latin1", where the lone \xE9 becomes U+FFFD. Only the
    // first valid charset counts: with latin1 first, \xE9 gives é rather than U+FFFD. The
    // replacement encoding turns any non-empty body into one U+FFFD. x-user-defined maps \x80 to
    // U+F780 and \xFF to U+F7FF.
    Case const cases[] = {
        { "latin1 means windows-1252", "caf\xE9 \x80", "text/plain; charset=ISO-8859-1", "caf\u00E9 \u20AC" },
        { "no content type is UTF-8", "caf\xC3\xA9", std::nullopt, "caf\u00E9" },
        { "no charset is UTF-8", "caf\xC3\xA9", "text/html", "caf\u00E9" },
        { "unknown label is UTF-8", "caf\xC3\xA9", "text/plain; charset=klingon", "caf\u00E9" },
        { "a text that is not a MIME type has no charset", "caf\xE9", "charset=latin1", "caf\uFFFD" },
        { "quoted charset", "\x82\xA0", "text/plain; charset=\"Shift_JIS\"", "\u3042" },
        { "parameter names ignore case", "\xC1", "text/plain;CharSet=koi8-r", "\u0430" },
        { "the first charset wins", "\xE9", "text/plain; charset=latin1; charset=utf-8", "\u00E9" },
        { "an invalid first charset is skipped", "\xE9", "text/plain; charset=\"\x01\"; charset=latin1", "\u00E9" },
        { "windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "text/plain; charset=windows-1251", "\u041F\u0440\u0438\u0432\u0435\u0442" },
        { "IBM866", "\x80", "text/plain; charset=cp866", "\u0410" },
        { "ISO-8859-2", "\xA1", "text/plain; charset=latin2", "\u0104" },
        { "ISO-8859-7", "\xC1", "text/plain; charset=greek", "\u0391" },
        { "ISO-8859-8-I", "\xE0", "text/plain; charset=iso-8859-8-i", "\u05D0" },
        { "ISO-8859-15", "\xA4", "text/plain; charset=l9", "\u20AC" },
        { "ISO-8859-16", "\xA4\xAA\xFE", "text/plain; charset=iso-8859-16", "\u20AC\u0218\u021B" },
        { "KOI8-U", "\xA4", "text/plain; charset=koi8-u", "\u0454" },
        { "macintosh", "\x80", "text/plain; charset=mac", "\u00C4" },
        { "x-mac-cyrillic", "\x80", "text/plain; charset=x-mac-cyrillic", "\u0410" },
        { "windows-874", "\xA1", "text/plain; charset=tis-620", "\u0E01" },
        { "windows-1258", "\xC3", "text/plain; charset=windows-1258", "\u0102" },
        { "GBK decodes as gb18030", "\xC4\xE3\x81\x30\x81\x30", "text/plain; charset=gbk", "\u4F60\u0080" },
        { "gb18030", "\x81\x30\x81\x30", "text/plain; charset=gb18030", "\u0080" },
        { "Big5", "\xA4\x40", "text/plain; charset=big5", "\u4E00" },
        { "EUC-JP", "\xA4\xA2", "text/plain; charset=euc-jp", "\u3042" },
        { "ISO-2022-JP", "\x1B$B$\"\x1B(B!", "text/plain; charset=iso-2022-jp", "\u3042!" },
        { "EUC-KR decodes as windows-949", "\xB0\xA1\x81\x41", "text/plain; charset=euc-kr", "\uAC00\uAC02" },
        { "UTF-16BE without a BOM", "\0h\0i"s, "text/plain; charset=utf-16be", "hi" },
        { "UTF-16LE label utf-16", "h\0i\0"s, "text/plain; charset=utf-16", "hi" },
        { "replacement gives one U+FFFD", "\x1B$)C abc", "text/plain; charset=iso-2022-kr", "\uFFFD" },
        { "replacement of nothing is nothing", "", "text/plain; charset=iso-2022-kr", "" },
        { "x-user-defined", "a\x80\xFF", "text/plain; charset=x-user-defined", "a\uF780\uF7FF" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::decode_body(row.bytes, row.content_type), row.expected) << row.note;
}

TEST(DecodeBody, AByteOrderMarkOverridesTheLabelAndIsRemoved)
{
    using namespace std::string_literals;
    // The literal is split after the BOM because \xBF followed by "caf" would otherwise be read as
    // one longer hex escape.
    EXPECT_EQ(text::decode_body("\xEF\xBB\xBF" "caf\xC3\xA9", "text/plain; charset=latin1"), "caf\u00E9");
    // FF FE selects UTF-16LE over the utf-8 label; on the next line FE FF selects UTF-16BE with no
    // label at all.
    EXPECT_EQ(text::decode_body("\xFF\xFEh\0i\0"s, "text/plain; charset=utf-8"), "hi");
    EXPECT_EQ(text::decode_body("\xFE\xFF\0h\0i"s, std::nullopt), "hi");
    // A BOM that does not match the label still wins.
    EXPECT_EQ(text::decode_body("\xFE\xFF\0h"s, "text/plain; charset=utf-16le"), "h");
    // A body that is only a BOM decodes to the empty string.
    EXPECT_EQ(text::decode_body("\xEF\xBB\xBF", std::nullopt), "");
}

TEST(DecodeBody, MalformedInputBecomesReplacementCharactersAndDecodingGoesOn)
{
    using namespace std::string_literals;
    struct Case {
        char const* note;
        std::string bytes;
        std::optional<std::string_view> content_type;
        std::string expected;
    };
    // After \xF0 the second byte must be 0x90 to 0xBF, so \x80 ends the sequence and all three
    // bytes are separate errors. \xE3\x81 is a valid start cut off by the end and counts once. In
    // Shift_JIS the space after \x82 is not a valid trail byte, so it is read again as ASCII.
    Case const cases[] = {
        { "a stray byte", "a\xFF" "b", std::nullopt, "a\uFFFD" "b" },
        { "an overlong start: each byte is its own error", "\xF0\x80\x80", std::nullopt, "\uFFFD\uFFFD\uFFFD" },
        { "a truncated sequence at the end is one error", "ok\xE3\x81", std::nullopt, "ok\uFFFD" },
        { "an encoded surrogate", "\xED\xA0\x80", std::nullopt, "\uFFFD\uFFFD\uFFFD" },
        { "an odd byte of UTF-16", "h\0i"s, "text/plain; charset=utf-16le", "h\uFFFD" },
        { "a lone UTF-16 surrogate", "\x00\xD8x\0"s, "text/plain; charset=utf-16le", "\uFFFDx" },
        { "a byte windows-1253 leaves unmapped", "\xD2", "text/plain; charset=windows-1253", "\uFFFD" },
        { "a broken Shift_JIS pair keeps the ASCII byte", "\x82 a", "text/plain; charset=shift_jis", "\uFFFD a" },
        { "NUL passes through", "a\0b"s, std::nullopt, "a\0b"s },
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::decode_body(row.bytes, row.content_type), row.expected) << row.note;
}

// Valid UTF-8 passes through unchanged, control bytes such as tab and \x01 included; each bad
// sequence becomes U+FFFD, so a lone \xC3 yields exactly one.
TEST(HeaderValueToString, KeepsVisibleAsciiAndRepairsInvalidUtf8)
{
    struct Case {
        std::string bytes;
        std::string expected;
    };
    Case const cases[] = {
        { "text/html; charset=utf-8", "text/html; charset=utf-8" },
        { "a\tb", "a\tb" },
        { "caf\xC3\xA9", "caf\u00E9" },
        { "caf\xE9", "caf\uFFFD" },
        { "\xC3", "\uFFFD" },
        { "\x01", "\x01" },
        { "", "" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::header_value_to_string(row.bytes), row.expected) << row.bytes;
}

// Only characters with the White_Space property are removed, and only at the two ends, so U+00A0
// between letters stays and a leading U+200B stops trimming. An invalid byte or a truncated
// sequence is not a blank and is kept as it stands.
TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceCharacterAtBothEndsOnly)
{
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    Case const cases[] = {
        { "  post \t", "post" },
        { "\u3000\u00A0post\u2029\u0085\n", "post" },
        { "\u2003a b\u202F", "a b" },
        { "a\u00A0b", "a\u00A0b" },
        { "\u200Bx", "\u200Bx" }, // a zero-width space is not White_Space
        { " \n ", "" },
        { "", "" },
        { " \xFF ", "\xFF" },
        { "\xE3\x80 x", "\xE3\x80 x" }, // a truncated U+3000 is not a blank
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::trim_unicode_whitespace(row.input), row.expected) << row.input;
}

// Full mapping can make the text longer: ß becomes SS, the fi ligature FI, and U+0390 three code
// points. An invalid byte comes out as U+FFFD.
TEST(ToUnicodeUpper, UsesFullCaseMappingOfTheRootLocale)
{
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    Case const cases[] = {
        { "post", "POST" },
        { "stra\u00DFe", "STRASSE" },
        { "\uFB01le", "FILE" },
        { "i", "I" }, // not the Turkish dotted capital
        { "\u00E9t\u00E9", "\u00C9T\u00C9" },
        { "\u0390", "\u0399\u0308\u0301" },
        { "QuErY-1", "QUERY-1" },
        { "", "" },
        { "a\xFF", "A\uFFFD" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(text::to_unicode_upper(row.input), row.expected) << row.input;
}

TEST(Utf8, EveryCheckAgreesOnWhereTheFirstBadSequenceStarts)
{
    // `first_bad` is the offset every checker must name; `repaired` is the
    // decoder's output, one U+FFFD per maximal bad subpart.
    struct Case {
        char const* note;
        std::string bytes;
        std::optional<size_t> first_bad;
        std::string repaired;
    };
    // Worked cases: \xC0 and \xC1 never start a sequence, so "a\xC0\x80" fails at 1 with two
    // errors. \xE0 needs a second byte from 0xA0 to 0xBF, so "\xE0\x80\xAF" gives three errors.
    // \xF4\x90 would be above U+10FFFF. "\xF0\x9F\x92z" is one maximal bad subpart followed by z.
    Case const cases[] = {
        { "ASCII", "plain", std::nullopt, "plain" },
        { "every sequence length", "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88", std::nullopt, "$\u00A2\u20AC\U00010348" },
        { "the largest scalar value", "\xF4\x8F\xBF\xBF", std::nullopt, "\U0010FFFF" },
        { "overlong two-byte NUL", "a\xC0\x80", 1, "a\uFFFD\uFFFD" },
        { "overlong two-byte form of 'A'", "\xC1\x81", 0, "\uFFFD\uFFFD" },
        { "overlong three-byte form", "ab\xE0\x80\xAF", 2, "ab\uFFFD\uFFFD\uFFFD" },
        { "overlong four-byte form", "\xF0\x8F\xBF\xBF", 0, "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "encoded high surrogate", "x\xED\xA0\x80", 1, "x\uFFFD\uFFFD\uFFFD" },
        { "encoded low surrogate", "\xED\xBF\xBF", 0, "\uFFFD\uFFFD\uFFFD" },
        { "just below the surrogates", "\xED\x9F\xBF", std::nullopt, "\uD7FF" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", 0, "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "lead bytes that start nothing", "\xF5\xFF", 0, "\uFFFD\uFFFD" },
        { "stray continuation byte", "ok\x80", 2, "ok\uFFFD" },
        { "truncated at the end", "\xE2\x82", 0, "\uFFFD" },
        { "truncated four-byte sequence before ASCII", "\xF0\x9F\x92z", 0, "\uFFFDz" },
        { "cut short by a new lead byte", "\xE2\xC3\xA9", 0, "\uFFFD\u00E9" },
        { "a bad sequence after a good one", "\xC3\xA9\xC3", 2, "\u00E9\uFFFD" },
    };
    for (auto const& row : cases) {
        EXPECT_EQ(text::first_invalid_utf8_offset(row.bytes), row.first_bad) << row.note;
        // Validity must be exactly the absence of a first bad offset.
        EXPECT_EQ(text::is_valid_utf8(row.bytes), !row.first_bad) << row.note;
        EXPECT_EQ(text::to_valid_utf8(row.bytes), row.repaired) << row.note;
        if (row.first_bad) {
            // No well-formed sequence starts at the named offset, so the length there must be 0.
            EXPECT_EQ(text::well_formed_sequence_length(row.bytes, *row.first_bad), 0u) << row.note;
        }
    }
}

TEST(Utf8, DecodesCodePointsAndMovesPastTheMaximalBadSubpartOnly)
{
    struct Case {
        std::string bytes;
        std::u32string code_points;
    };
    // \xE0\x80 gives two U+FFFD: \x80 cannot follow \xE0, so \xE0 alone is one error and \x80 is
    // read again as a stray continuation byte.
    Case const cases[] = {
        { "a\xC3\xA9\xF0\x9F\x92\xA9", U"a\u00E9\U0001F4A9" },
        // The byte that breaks a sequence is read again as a new start.
        { "\xF0\x9F\x92" "a", U"\uFFFDa" },
        { "\xE0\x80", U"\uFFFD\uFFFD" },
        { "\xC2", U"\uFFFD" },
    };
    for (auto const& row : cases) {
        std::u32string decoded;
        // The loop has no increment of its own; it relies on each decode_utf8_code_point call
        // moving index forward.
        for (size_t index = 0; index < row.bytes.size();)
            decoded += text::decode_utf8_code_point(row.bytes, index);
        EXPECT_EQ(decoded, row.code_points) << row.bytes;
    }
}
