#include "support/text/body_decoding.h"

#include "support/text/icu.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace korvane::text {

namespace {

struct LabelEntry {
    std::string_view label;
    std::string_view name;
};

constexpr LabelEntry label_table[] = {
#include "support/text/encoding_labels.inc"
};

constexpr char32_t replacement_character = 0xFFFD;

void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        UChar32 code_point;
        U16_NEXT(text.data(), i, text.size(), code_point);
        // Lone surrogates cannot be written as UTF-8.
        if (U_IS_SURROGATE(code_point))
            code_point = replacement_character;
        append_utf8(out, static_cast<char32_t>(code_point));
    }
    return out;
}

// Every malformed or unmapped sequence becomes U+FFFD and decoding goes on,
// as the Encoding Standard's "replacement" error mode does. ICU's own
// substitution may write U+001A for single bytes, hence our own callback.
void substitute_replacement_character(void const*, UConverterToUnicodeArgs* arguments, char const*, int32_t, UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason > UCNV_IRREGULAR)
        return;
    static constexpr UChar replacement[] = { 0xFFFD };
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(arguments, replacement, 1, 0, error);
}

// Decodes with the named ICU converter; nothing when ICU lacks it.
std::optional<std::string> decode_with_icu(char const* converter_name, std::string_view bytes)
{
    UErrorCode error = U_ZERO_ERROR;
    icu::ConverterPtr converter(ucnv_open(converter_name, &error));
    if (U_FAILURE(error) || !converter)
        return {};
    ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error))
        return {};

    std::u16string decoded;
    std::vector<UChar> buffer(16384);
    char const* source = bytes.data();
    char const* source_end = bytes.data() + bytes.size();
    for (;;) {
        UChar* target = buffer.data();
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, source_end, nullptr, true, &error);
        decoded.append(reinterpret_cast<char16_t const*>(buffer.data()), static_cast<size_t>(target - buffer.data()));
        if (error == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(error))
            return {};
        break;
    }
    return utf16_to_utf8(decoded);
}

// https://encoding.spec.whatwg.org/#x-user-defined-decoder
std::string decode_x_user_defined(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char byte : bytes)
        append_utf8(out, byte < 0x80 ? byte : 0xF780 + byte - 0x80);
    return out;
}

// ICU's data in Debian leaves out ISO-8859-16, so its upper half is written
// here (https://encoding.spec.whatwg.org/index-iso-8859-16.txt); the lower
// half is ASCII and the C1 controls.
std::string decode_iso_8859_16(std::string_view bytes)
{
    static constexpr std::array<char16_t, 96> upper_half = {
        0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B,
        0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C,
        0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
        0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF,
        0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
        0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
    };
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char byte : bytes)
        append_utf8(out, byte < 0xA0 ? byte : upper_half[byte - 0xA0]);
    return out;
}

// The ICU converter that decodes each Encoding Standard encoding the
// standard's way. GBK decodes as gb18030 and EUC-KR as windows-949, as the
// standard says; Shift_JIS is Microsoft's variant; Big5 includes HKSCS.
char const* icu_converter_for(std::string_view encoding)
{
    struct Row {
        std::string_view encoding;
        char const* converter;
    };
    static constexpr Row rows[] = {
        { "UTF-8", "UTF-8" },
        { "IBM866", "ibm-866_P100-1995" },
        { "ISO-8859-2", "ibm-912_P100-1995" },
        { "ISO-8859-3", "ibm-913_P100-2000" },
        { "ISO-8859-4", "ibm-914_P100-1995" },
        { "ISO-8859-5", "ibm-915_P100-1995" },
        { "ISO-8859-6", "ibm-1089_P100-1995" },
        { "ISO-8859-7", "ibm-9005_X110-2007" },
        { "ISO-8859-8", "ibm-5012_P100-1999" },
        { "ISO-8859-8-I", "ibm-5012_P100-1999" },
        { "ISO-8859-10", "iso-8859_10-1998" },
        { "ISO-8859-13", "ibm-921_P100-1995" },
        { "ISO-8859-14", "iso-8859_14-1998" },
        { "ISO-8859-15", "ibm-923_P100-1998" },
        { "KOI8-R", "ibm-878_P100-1996" },
        { "KOI8-U", "ibm-1168_P100-2002" },
        { "macintosh", "macos-0_2-10.2" },
        { "windows-874", "windows-874-2000" },
        { "windows-1250", "ibm-5346_P100-1998" },
        { "windows-1251", "ibm-5347_P100-1998" },
        { "windows-1252", "ibm-5348_P100-1997" },
        { "windows-1253", "ibm-5349_P100-1998" },
        { "windows-1254", "ibm-5350_P100-1998" },
        { "windows-1255", "ibm-9447_P100-2002" },
        { "windows-1256", "ibm-9448_X100-2005" },
        { "windows-1257", "ibm-9449_P100-2002" },
        { "windows-1258", "ibm-5354_P100-1998" },
        { "x-mac-cyrillic", "macos-7_3-10.2" },
        { "GBK", "gb18030" },
        { "gb18030", "gb18030" },
        { "Big5", "ibm-1375_P100-2008" },
        { "EUC-JP", "euc-jp-2007" },
        { "ISO-2022-JP", "ISO_2022,locale=ja,version=0" },
        { "Shift_JIS", "ibm-943_P15A-2003" },
        { "EUC-KR", "windows-949-2000" },
        { "UTF-16BE", "UTF-16BE" },
        { "UTF-16LE", "UTF-16LE" },
    };
    for (auto const& row : rows) {
        if (row.encoding == encoding)
            return row.converter;
    }
    return nullptr;
}

// https://encoding.spec.whatwg.org/#decode
// Well-formed UTF-8 by the table of RFC 3629 section 4 (no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool is_well_formed_utf8(std::string_view text)
{
    auto const* byte = reinterpret_cast<unsigned char const*>(text.data());
    auto const* end = byte + text.size();
    while (byte < end) {
        if (*byte < 0x80) {
            ++byte;
            continue;
        }
        int trailing;
        unsigned char low = 0x80, high = 0xBF;
        if (*byte >= 0xC2 && *byte <= 0xDF) {
            trailing = 1;
        } else if (*byte >= 0xE0 && *byte <= 0xEF) {
            trailing = 2;
            if (*byte == 0xE0)
                low = 0xA0;
            else if (*byte == 0xED)
                high = 0x9F;
        } else if (*byte >= 0xF0 && *byte <= 0xF4) {
            trailing = 3;
            if (*byte == 0xF0)
                low = 0x90;
            else if (*byte == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - byte <= trailing)
            return false;
        if (byte[1] < low || byte[1] > high)
            return false;
        for (int i = 2; i <= trailing; ++i) {
            if (byte[i] < 0x80 || byte[i] > 0xBF)
                return false;
        }
        byte += trailing + 1;
    }
    return true;
}

std::string decode_as(std::string_view encoding, std::string_view bytes)
{
    // Most bodies are already well-formed UTF-8: take them as they are instead
    // of a round trip through UTF-16, which would also hold the body twice more.
    if (encoding == "UTF-8" && is_well_formed_utf8(bytes))
        return std::string(bytes);
    if (encoding == "replacement")
        return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    if (encoding == "x-user-defined")
        return decode_x_user_defined(bytes);
    if (encoding == "ISO-8859-16")
        return decode_iso_8859_16(bytes);
    if (auto const* converter = icu_converter_for(encoding)) {
        if (auto text = decode_with_icu(converter, bytes))
            return std::move(*text);
    }
    // Only reached when the ICU data lacks a converter: UTF-8 is the
    // standard's fallback for anything unknown.
    return decode_with_icu("UTF-8", bytes).value_or(std::string());
}

bool is_http_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_ascii_whitespace(char c)
{
    return is_http_whitespace(c) || c == '\f';
}

char to_ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string to_ascii_lowercase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), to_ascii_lower);
    return out;
}

// https://mimesniff.spec.whatwg.org/#http-token-code-point
bool is_http_token_code_point(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_http_token(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_http_token_code_point);
}

// https://mimesniff.spec.whatwg.org/#http-quoted-string-token-code-point
bool is_http_quoted_string_token_code_point(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

std::string_view trim_http_whitespace(std::string_view text)
{
    while (!text.empty() && is_http_whitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_http_whitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

// https://fetch.spec.whatwg.org/#collect-an-http-quoted-string, with the
// extract-value flag set. `position` points at the opening quote.
std::string collect_http_quoted_string(std::string_view input, size_t& position)
{
    std::string value;
    ++position;
    while (position < input.size()) {
        char c = input[position++];
        if (c == '"')
            return value;
        if (c == '\\') {
            if (position >= input.size()) {
                value += '\\';
                return value;
            }
            value += input[position++];
            continue;
        }
        value += c;
    }
    return value;
}

// The `charset` parameter of a MIME type, when the text parses as one.
// https://mimesniff.spec.whatwg.org/#parse-a-mime-type
std::optional<std::string> charset_of_mime_type(std::string_view input)
{
    // 1. Strip leading and trailing HTTP whitespace.
    input = trim_http_whitespace(input);
    size_t position = 0;
    // 3-5. The type, up to "/".
    auto slash = input.find('/');
    if (slash == std::string_view::npos || !is_http_token(input.substr(0, slash)))
        return {};
    position = slash + 1;
    // 7-9. The subtype, up to ";", without trailing HTTP whitespace.
    auto semicolon = input.find(';', position);
    auto subtype_end = semicolon == std::string_view::npos ? input.size() : semicolon;
    auto subtype = input.substr(position, subtype_end - position);
    while (!subtype.empty() && is_http_whitespace(subtype.back()))
        subtype.remove_suffix(1);
    if (!is_http_token(subtype))
        return {};
    position = subtype_end;

    // 11. Parameters; the first occurrence of a name wins.
    std::optional<std::string> charset;
    while (position < input.size()) {
        // 11.1-2. Skip ";" and leading HTTP whitespace.
        ++position;
        while (position < input.size() && is_http_whitespace(input[position]))
            ++position;
        // 11.3-4. The parameter name, up to ";" or "=".
        size_t name_start = position;
        while (position < input.size() && input[position] != ';' && input[position] != '=')
            ++position;
        auto name = to_ascii_lowercase(input.substr(name_start, position - name_start));
        if (position < input.size() && input[position] == ';')
            continue;
        if (position >= input.size())
            break;
        // 11.6-8. The value: a quoted string, or text up to ";".
        ++position;
        std::string value;
        if (position < input.size() && input[position] == '"') {
            value = collect_http_quoted_string(input, position);
            while (position < input.size() && input[position] != ';')
                ++position;
        } else {
            size_t value_start = position;
            while (position < input.size() && input[position] != ';')
                ++position;
            auto raw = input.substr(value_start, position - value_start);
            while (!raw.empty() && is_http_whitespace(raw.back()))
                raw.remove_suffix(1);
            if (raw.empty())
                continue;
            value = std::string(raw);
        }
        // 11.10. Keep a valid, first-seen parameter.
        bool valid_value = std::all_of(value.begin(), value.end(), [](char c) { return is_http_quoted_string_token_code_point(static_cast<unsigned char>(c)); });
        if (name == "charset" && is_http_token(name) && valid_value && !charset)
            charset = std::move(value);
    }
    return charset;
}

char32_t decode_utf8_at(std::string_view text, size_t& index)
{
    UChar32 code_point;
    auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(index);
    U8_NEXT(reinterpret_cast<uint8_t const*>(text.data()), i, length, code_point);
    index = static_cast<size_t>(i);
    return code_point < 0 ? replacement_character : static_cast<char32_t>(code_point);
}

}

std::optional<std::string> encoding_for_label(std::string_view label)
{
    // https://encoding.spec.whatwg.org/#concept-encoding-get
    // 1. Remove leading and trailing ASCII whitespace.
    while (!label.empty() && is_ascii_whitespace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && is_ascii_whitespace(label.back()))
        label.remove_suffix(1);
    // 2. Match the table ignoring ASCII case.
    auto lowered = to_ascii_lowercase(label);
    auto const* end = std::end(label_table);
    auto const* found = std::lower_bound(std::begin(label_table), end, lowered, [](LabelEntry const& entry, std::string const& key) { return entry.label < key; });
    if (found == end || found->label != lowered)
        return {};
    return std::string(found->name);
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type)
{
    // https://encoding.spec.whatwg.org/#decode: a byte-order mark wins and is removed.
    auto starts_with = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (starts_with("\xEF\xBB\xBF"))
        return decode_as("UTF-8", bytes.substr(3));
    if (starts_with("\xFE\xFF"))
        return decode_as("UTF-16BE", bytes.substr(2));
    if (starts_with("\xFF\xFE"))
        return decode_as("UTF-16LE", bytes.substr(2));

    std::string encoding = "UTF-8";
    if (content_type) {
        if (auto charset = charset_of_mime_type(*content_type)) {
            if (auto named = encoding_for_label(*charset))
                encoding = std::move(*named);
        }
    }
    return decode_as(encoding, bytes);
}

std::string header_value_to_string(std::string_view bytes)
{
    bool visible_ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
    });
    if (visible_ascii)
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    size_t index = 0;
    while (index < bytes.size())
        append_utf8(out, decode_utf8_at(bytes, index));
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t next = start;
        auto code_point = decode_utf8_at(text, next);
        if (code_point == replacement_character || !u_isUWhiteSpace(static_cast<UChar32>(code_point)))
            break;
        start = next;
    }
    size_t end = text.size();
    while (end > start) {
        auto i = static_cast<int32_t>(end);
        UChar32 code_point;
        U8_PREV(reinterpret_cast<uint8_t const*>(text.data()), static_cast<int32_t>(start), i, code_point);
        if (code_point < 0 || !u_isUWhiteSpace(code_point))
            break;
        end = static_cast<size_t>(i);
    }
    return text.substr(start, end - start);
}

std::string to_unicode_upper(std::string_view text)
{
    // Invalid UTF-8 becomes U+FFFD first, so the case mapping only ever sees text.
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    std::u16string source(static_cast<size_t>(length), u'\0');
    error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(source.data()), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error))
        return std::string(text);

    // Full case mapping can grow the text ("ß" → "SS").
    std::u16string upper(source.size() * 3 + 1, u'\0');
    error = U_ZERO_ERROR;
    auto upper_length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()), reinterpret_cast<UChar const*>(source.data()), static_cast<int32_t>(source.size()), "", &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        upper.assign(static_cast<size_t>(upper_length), u'\0');
        error = U_ZERO_ERROR;
        upper_length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), upper_length, reinterpret_cast<UChar const*>(source.data()), static_cast<int32_t>(source.size()), "", &error);
    }
    if (U_FAILURE(error))
        return std::string(text);
    upper.resize(static_cast<size_t>(upper_length));
    return utf16_to_utf8(upper);
}

}
