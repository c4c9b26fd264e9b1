#include "support/text/body_decoding.h"

#include "support/http_syntax/http_syntax.h"
#include "support/media_types/mime_type.h"
#include "support/text/ascii.h"
#include "support/text/icu.h"
#include "support/text/utf8.h"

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
std::string decode_as(std::string_view encoding, std::string_view bytes)
{
    // Most bodies are already well-formed UTF-8: taken as they are instead of
    // a round trip through UTF-16, which would also hold the body twice more.
    if (encoding == "UTF-8")
        return to_valid_utf8(bytes);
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
    return to_valid_utf8(bytes);
}

}

std::optional<std::string> encoding_for_label(std::string_view label)
{
    // https://encoding.spec.whatwg.org/#concept-encoding-get
    // 1. Remove leading and trailing ASCII whitespace.
    while (!label.empty() && is_ascii_whitespace(static_cast<unsigned char>(label.front())))
        label.remove_prefix(1);
    while (!label.empty() && is_ascii_whitespace(static_cast<unsigned char>(label.back())))
        label.remove_suffix(1);
    // 2. Match the table ignoring ASCII case.
    auto lowered = to_ascii_lowercase(label);
    auto const* end = std::end(label_table);
    auto const* found = std::lower_bound(std::begin(label_table), end, lowered, [](LabelEntry const& entry, std::string const& key) { return entry.label < key; });
    if (found == end || found->label != lowered)
        return {};
    return std::string(found->name);
}

std::string decode_body(std::string bytes, std::optional<std::string_view> content_type)
{
    // https://encoding.spec.whatwg.org/#decode: a byte-order mark wins and is removed.
    std::string_view view(bytes);
    std::string encoding = "UTF-8";
    size_t mark_length = 0;
    if (view.starts_with("\xEF\xBB\xBF")) {
        mark_length = 3;
    } else if (view.starts_with("\xFE\xFF")) {
        encoding = "UTF-16BE";
        mark_length = 2;
    } else if (view.starts_with("\xFF\xFE")) {
        encoding = "UTF-16LE";
        mark_length = 2;
    } else if (content_type) {
        if (auto charset = media_types::charset_parameter(*content_type)) {
            if (auto named = encoding_for_label(*charset))
                encoding = std::move(*named);
        }
    }
    // Well-formed UTF-8 is the body itself: it stays in its own buffer, so a
    // large body is never held twice.
    if (encoding == "UTF-8" && is_valid_utf8(view.substr(mark_length))) {
        bytes.erase(0, mark_length);
        return bytes;
    }
    return decode_as(encoding, view.substr(mark_length));
}

std::string header_value_to_string(std::string_view bytes)
{
    if (http_syntax::is_visible_ascii_or_tab(bytes))
        return std::string(bytes);
    return to_valid_utf8(bytes);
}

}
