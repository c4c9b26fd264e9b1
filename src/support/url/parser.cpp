#include "support/url/parser.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unicode/uidna.h>

namespace korvane::url {

namespace {

constexpr char32_t end_of_input = 0xFFFFFFFF;

constexpr char const* empty_host_error = "empty host";
constexpr char const* idna_error = "invalid international domain name";
constexpr char const* port_error = "invalid port number";
constexpr char const* ipv4_error = "invalid IPv4 address";
constexpr char const* ipv6_error = "invalid IPv6 address";
constexpr char const* domain_character_error = "invalid domain character";
constexpr char const* no_base_error = "relative URL without a base";
constexpr char const* opaque_base_error = "relative URL with a cannot-be-a-base base";
constexpr char const* too_long_error = "URLs more than 4 GB are not supported";

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
bool is_ascii_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t ascii_lowercase(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

unsigned hex_value(char32_t c)
{
    if (is_ascii_digit(c))
        return c - '0';
    return (ascii_lowercase(c) - 'a') + 10;
}

void append_utf8(std::string& output, char32_t c)
{
    if (c < 0x80) {
        output += static_cast<char>(c);
    } else if (c < 0x800) {
        output += static_cast<char>(0xC0 | (c >> 6));
        output += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        output += static_cast<char>(0xE0 | (c >> 12));
        output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (c >> 18));
        output += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// https://encoding.spec.whatwg.org/#utf-8-decoder
// Each invalid sequence becomes one U+FFFD, as the Encoding Standard's decoder does; with
// `drop_tab_newline` ASCII tab and newline are left out on the way (they never take part in
// a multi-byte sequence, so dropping them here equals removing them first).
std::u32string decode_utf8(std::string_view bytes, bool drop_tab_newline)
{
    std::u32string output;
    output.reserve(bytes.size());
    char32_t code_point = 0;
    int bytes_needed = 0;
    int bytes_seen = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t index = 0; index < bytes.size();) {
        auto const byte = static_cast<unsigned char>(bytes[index]);
        if (bytes_needed == 0) {
            ++index;
            if (byte < 0x80) {
                if (drop_tab_newline && (byte == '\t' || byte == '\n' || byte == '\r'))
                    continue;
                output += byte;
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytes_needed = 1;
                code_point = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0)
                    lower = 0xA0;
                if (byte == 0xED)
                    upper = 0x9F;
                bytes_needed = 2;
                code_point = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0)
                    lower = 0x90;
                if (byte == 0xF4)
                    upper = 0x8F;
                bytes_needed = 3;
                code_point = byte & 0x7;
            } else {
                output += U'\uFFFD';
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte is not consumed; it starts over.
            code_point = 0;
            bytes_needed = bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            output += U'\uFFFD';
            continue;
        }
        ++index;
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3F);
        if (++bytes_seen == bytes_needed) {
            output += code_point;
            code_point = 0;
            bytes_needed = bytes_seen = 0;
        }
    }
    if (bytes_needed != 0)
        output += U'\uFFFD';
    return output;
}

std::string encode_utf8(std::u32string_view code_points)
{
    std::string output;
    output.reserve(code_points.size());
    for (auto c : code_points)
        append_utf8(output, c);
    return output;
}

// https://url.spec.whatwg.org/#percent-encoded-bytes
enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
};

bool in_encode_set(char32_t c, EncodeSet set)
{
    // https://url.spec.whatwg.org/#c0-control-percent-encode-set
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        return in_encode_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
        return in_encode_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
        return in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@'
            || (c >= '[' && c <= ']') || c == '|';
    }
    return true;
}

void append_percent_encoded_byte(std::string& output, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    output += '%';
    output += digits[byte >> 4];
    output += digits[byte & 0xF];
}

// https://url.spec.whatwg.org/#utf-8-percent-encode
void append_percent_encoded(std::string& output, char32_t c, EncodeSet set)
{
    if (!in_encode_set(c, set)) {
        output += static_cast<char>(c);
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    // Every set holds all non-ASCII code points, so each byte of the sequence is encoded.
    for (auto byte : bytes)
        append_percent_encoded_byte(output, static_cast<unsigned char>(byte));
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (std::size_t index = 0; index < input.size(); ++index) {
        auto const byte = input[index];
        if (byte == '%' && index + 2 < input.size() && is_ascii_hex_digit(input[index + 1]) && is_ascii_hex_digit(input[index + 2])) {
            output += static_cast<char>(hex_value(input[index + 1]) * 16 + hex_value(input[index + 2]));
            index += 2;
        } else {
            output += byte;
        }
    }
    return output;
}

// https://url.spec.whatwg.org/#forbidden-host-code-point
bool is_forbidden_host_code_point(char32_t c)
{
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(char32_t c)
{
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 processor is immutable once opened, so one instance serves every thread.
UIDNA const* uts46()
{
    static std::unique_ptr<UIDNA, IdnaCloser> const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Non-transitional, CheckBidi, CheckJoiners; UseSTD3ASCIIRules off.
        std::unique_ptr<UIDNA, IdnaCloser> idna(uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status));
        if (U_FAILURE(status))
            idna.reset();
        return idna;
    }();
    return instance.get();
}

bool starts_with_ace_prefix(std::string_view label)
{
    return label.size() >= 4 && ascii_lowercase(label[0]) == 'x' && ascii_lowercase(label[1]) == 'n' && label[2] == '-' && label[3] == '-';
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false.
Result<std::string> domain_to_ascii(std::string_view domain)
{
    std::string result;
    // 1. An ASCII domain without "xn--" labels only needs lower-casing.
    bool fast = true;
    std::size_t label_start = 0;
    for (std::size_t index = 0; index <= domain.size() && fast; ++index) {
        if (index < domain.size() && static_cast<unsigned char>(domain[index]) >= 0x80)
            fast = false;
        else if (index == domain.size() || domain[index] == '.') {
            if (starts_with_ace_prefix(domain.substr(label_start, index - label_start)))
                fast = false;
            label_start = index + 1;
        }
    }
    if (fast) {
        result.reserve(domain.size());
        for (auto c : domain)
            result += static_cast<char>(ascii_lowercase(c));
    } else {
        auto const* idna = uts46();
        if (!idna || domain.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4))
            return Err { std::string(idna_error) };
        result.resize(domain.size() + 64);
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            UIDNAInfo info = UIDNA_INFO_INITIALIZER;
            auto const length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                result.data(), static_cast<int32_t>(result.size()), &info, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
                result.resize(static_cast<std::size_t>(length));
                continue;
            }
            if (U_FAILURE(status))
                return Err { std::string(idna_error) };
            // VerifyDnsLength and CheckHyphens are off, so these findings do not count.
            constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG
                | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
                | UIDNA_ERROR_HYPHEN_3_4;
            if ((info.errors & ~ignored) != 0)
                return Err { std::string(idna_error) };
            result.resize(static_cast<std::size_t>(length));
            break;
        }
    }
    // 2-3. An empty result fails, and so does a forbidden domain code point.
    if (result.empty())
        return Err { std::string(idna_error) };
    for (auto c : result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return Err { std::string(domain_character_error) };
    }
    return result;
}

// Splits on "." as the standard's "strictly split" does.
std::vector<std::string_view> split_on_dots(std::string_view input)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto const dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// Values past 2^32 are kept at a ceiling; every one of them fails the same way later.
std::optional<uint64_t> parse_ipv4_number(std::string_view input)
{
    // 1. The empty string is no number.
    if (input.empty())
        return {};
    // 3-5. The radix comes from the prefix.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // 6. "0x" alone is zero.
    if (input.empty())
        return 0;
    // 7-8. Every code point must be a digit of the radix.
    constexpr uint64_t ceiling = uint64_t(1) << 40;
    uint64_t output = 0;
    for (auto c : input) {
        unsigned digit;
        if (radix == 16 && is_ascii_hex_digit(c))
            digit = hex_value(c);
        else if (radix == 10 && is_ascii_digit(c))
            digit = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7')
            digit = c - '0';
        else
            return {};
        output = output * radix + digit;
        if (output > ceiling)
            output = ceiling;
    }
    return output;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input)
{
    auto parts = split_on_dots(input);
    // 2. A trailing empty label is dropped unless it is the only one.
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    auto const last = parts.back();
    // 4. All digits.
    if (!last.empty()) {
        bool digits = true;
        for (auto c : last)
            digits = digits && is_ascii_digit(c);
        if (digits)
            return true;
    }
    // 5. Or a hexadecimal number.
    return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
Result<uint32_t> parse_ipv4(std::string_view input)
{
    // 1-2. Parts, without a trailing empty one.
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    // 3. At most four parts.
    if (parts.size() > 4)
        return Err { std::string(ipv4_error) };
    // 5. Every part is a number.
    std::vector<uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return Err { std::string(ipv4_error) };
        numbers.push_back(*number);
    }
    // 7. Only the last number may exceed 255.
    for (std::size_t index = 0; index + 1 < numbers.size(); ++index) {
        if (numbers[index] > 255)
            return Err { std::string(ipv4_error) };
    }
    // 8. The last fills the remaining bytes.
    if (numbers.back() >= (uint64_t(1) << (8 * (5 - numbers.size()))))
        return Err { std::string(ipv4_error) };
    // 9-13. Combine.
    uint64_t ipv4 = numbers.back();
    for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter)
        ipv4 += numbers[counter] << (8 * (3 - counter));
    return static_cast<uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(uint32_t address)
{
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0)
            output += '.';
    }
    return output;
}

using IPv6Address = std::array<uint16_t, 8>;

// https://url.spec.whatwg.org/#concept-ipv6-parser
// Works on bytes: any non-ASCII byte fails just as the code point would.
Result<IPv6Address> parse_ipv6(std::string_view input)
{
    auto const failure = [] { return Err { std::string(ipv6_error) }; };
    // 1-4.
    IPv6Address address {};
    int piece_index = 0;
    std::optional<int> compress;
    std::size_t pointer = 0;
    auto const c_at = [&](std::size_t index) -> char32_t {
        return index < input.size() ? static_cast<unsigned char>(input[index]) : end_of_input;
    };
    // 5. A leading "::".
    if (c_at(pointer) == ':') {
        if (c_at(pointer + 1) != ':')
            return failure();
        pointer += 2;
        compress = ++piece_index;
    }
    // 6.
    while (c_at(pointer) != end_of_input) {
        // 6.1.
        if (piece_index == 8)
            return failure();
        // 6.2. Compression.
        if (c_at(pointer) == ':') {
            if (compress)
                return failure();
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        // 6.3-6.4. Up to four hex digits.
        unsigned value = 0;
        int length = 0;
        while (length < 4 && is_ascii_hex_digit(c_at(pointer))) {
            value = value * 0x10 + hex_value(c_at(pointer));
            ++pointer;
            ++length;
        }
        // 6.5. An embedded IPv4 address.
        if (c_at(pointer) == '.') {
            if (length == 0)
                return failure();
            pointer -= length;
            if (piece_index > 6)
                return failure();
            int numbers_seen = 0;
            while (c_at(pointer) != end_of_input) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c_at(pointer) == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return failure();
                }
                if (!is_ascii_digit(c_at(pointer)))
                    return failure();
                while (is_ascii_digit(c_at(pointer))) {
                    unsigned const number = c_at(pointer) - '0';
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return failure();
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255)
                        return failure();
                    ++pointer;
                }
                address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return failure();
            break;
        }
        // 6.6-6.7.
        if (c_at(pointer) == ':') {
            ++pointer;
            if (c_at(pointer) == end_of_input)
                return failure();
        } else if (c_at(pointer) != end_of_input) {
            return failure();
        }
        // 6.8-6.9.
        address[piece_index] = static_cast<uint16_t>(value);
        ++piece_index;
    }
    // 7. Move the pieces after the compression to the end.
    if (compress) {
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // 8.
        return failure();
    }
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(IPv6Address const& address)
{
    // 2. The first longest run of two or more zero pieces is compressed.
    std::optional<int> compress;
    int longest = 1;
    for (int start = 0; start < 8;) {
        if (address[start] != 0) {
            ++start;
            continue;
        }
        int end = start;
        while (end < 8 && address[end] == 0)
            ++end;
        if (end - start > longest) {
            longest = end - start;
            compress = start;
        }
        start = end;
    }
    // 3-4.
    static constexpr char digits[] = "0123456789abcdef";
    std::string output = "[";
    bool ignore0 = false;
    for (int piece_index = 0; piece_index < 8; ++piece_index) {
        if (ignore0 && address[piece_index] == 0)
            continue;
        ignore0 = false;
        if (compress == piece_index) {
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        auto const piece = address[piece_index];
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            auto const nibble = (piece >> shift) & 0xF;
            if (leading && nibble == 0 && shift != 0)
                continue;
            leading = false;
            output += digits[nibble];
        }
        if (piece_index != 7)
            output += ':';
    }
    output += ']';
    return output;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<std::string> parse_opaque_host(std::string_view input)
{
    auto const code_points = decode_utf8(input, false);
    // 1. No forbidden host code point.
    for (auto c : code_points) {
        if (is_forbidden_host_code_point(c))
            return Err { std::string(domain_character_error) };
    }
    // 4. Percent-encode the rest with the C0 control set.
    std::string output;
    for (auto c : code_points)
        append_percent_encoded(output, c, EncodeSet::C0Control);
    return output;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::u32string_view input, std::size_t pointer)
{
    if (pointer + 2 > input.size())
        return false;
    if (!is_ascii_alpha(input[pointer]) || (input[pointer + 1] != ':' && input[pointer + 1] != '|'))
        return false;
    if (pointer + 2 == input.size())
        return true;
    auto const third = input[pointer + 2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (ascii_lowercase(text[index]) != static_cast<char32_t>(lower[index]))
            return false;
    }
    return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view segment)
{
    return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view segment)
{
    return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") || equals_ignoring_ascii_case(segment, "%2e.")
        || equals_ignoring_ascii_case(segment, "%2e%2e");
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(URL& url)
{
    // 2. A file URL keeps its drive letter.
    if (url.m_scheme == "file" && url.m_path_segments.size() == 1 && is_normalized_windows_drive_letter(url.m_path_segments[0]))
        return;
    // 3.
    if (!url.m_path_segments.empty())
        url.m_path_segments.pop_back();
}

}

// https://url.spec.whatwg.org/#concept-host-parser
Result<std::string> Parser::parse_host(std::string_view input, bool is_opaque)
{
    // 1. An IPv6 address in brackets.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']')
            return Err { std::string(ipv6_error) };
        auto address = TRY(parse_ipv6(input.substr(1, input.size() - 2)));
        return serialize_ipv6(address);
    }
    // 2. Hosts of non-special URLs are opaque.
    if (is_opaque)
        return parse_opaque_host(input);
    // 3. Callers never pass the empty string; treat it as the missing host it is.
    if (input.empty())
        return Err { std::string(empty_host_error) };
    // 4. Percent-decode, then UTF-8 decode without BOM.
    auto const domain = encode_utf8(decode_utf8(percent_decode(input), false));
    // 5-6.
    auto ascii_domain = TRY(domain_to_ascii(domain));
    // 7. A domain ending in a number is an IPv4 address.
    if (ends_in_a_number(ascii_domain)) {
        auto address = TRY(parse_ipv4(ascii_domain));
        return serialize_ipv4(address);
    }
    // 8.
    return ascii_domain;
}

// https://url.spec.whatwg.org/#concept-basic-url-parser
Result<URL> Parser::parse(std::string_view raw_input, URL const* base)
{
    // Refused before anything is read or copied.
    if (raw_input.size() > std::numeric_limits<uint32_t>::max())
        return Err { std::string(too_long_error) };

    // 1. Remove leading and trailing C0 control or space.
    std::size_t start = 0;
    std::size_t end = raw_input.size();
    while (start < end && static_cast<unsigned char>(raw_input[start]) <= 0x20)
        ++start;
    while (end > start && static_cast<unsigned char>(raw_input[end - 1]) <= 0x20)
        --end;
    // 2-3. Remove ASCII tab or newline (while decoding).
    auto const input = decode_utf8(raw_input.substr(start, end - start), true);
    auto const size = static_cast<std::ptrdiff_t>(input.size());

    URL url;
    // 4-8.
    State state = State::SchemeStart;
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool special = false;
    // The authority state's buffer is always input[authority_start, pointer).
    std::ptrdiff_t authority_start = 0;
    std::ptrdiff_t pointer = 0;

    auto const at = [&](std::ptrdiff_t index) -> char32_t { return index >= 0 && index < size ? input[index] : end_of_input; };
    auto const set_scheme = [&](std::string scheme) {
        url.m_scheme = std::move(scheme);
        special = url.is_special();
    };

    // 9. The state machine.
    for (;; ++pointer) {
        char32_t const c = at(pointer);
        switch (state) {
        // https://url.spec.whatwg.org/#scheme-start-state
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer += static_cast<char>(ascii_lowercase(c));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#scheme-state
        case State::Scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer += static_cast<char>(ascii_lowercase(c));
            } else if (c == ':') {
                set_scheme(std::move(buffer));
                buffer.clear();
                if (url.m_scheme == "file") {
                    state = State::File;
                } else if (special && base && base->m_scheme == url.m_scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(pointer + 1) == '/') {
                    state = State::PathOrAuthority;
                    ++pointer;
                } else {
                    url.m_has_opaque_path = true;
                    url.m_path_segments.assign(1, std::string());
                    state = State::OpaquePath;
                }
            } else {
                // No scheme after all: start over from the first code point.
                buffer.clear();
                state = State::NoScheme;
                pointer = -1;
            }
            break;

        // https://url.spec.whatwg.org/#no-scheme-state
        case State::NoScheme:
            if (!base)
                return Err { std::string(no_base_error) };
            if (base->m_has_opaque_path && c != '#')
                return Err { std::string(opaque_base_error) };
            if (base->m_has_opaque_path) {
                set_scheme(base->m_scheme);
                url.m_has_opaque_path = true;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (base->m_scheme != "file") {
                state = State::Relative;
                --pointer;
            } else {
                state = State::File;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#special-relative-or-authority-state
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && at(pointer + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                state = State::Relative;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#path-or-authority-state
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
                authority_start = pointer + 1;
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#relative-state
        case State::Relative:
            // 1-2.
            set_scheme(base->m_scheme);
            if (c == '/' || (special && c == '\\')) {
                // 3-4.
                state = State::RelativeSlash;
            } else {
                // 5.
                url.m_username = base->m_username;
                url.m_password = base->m_password;
                url.m_host = base->m_host;
                url.m_port = base->m_port;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.m_query.reset();
                    shorten_path(url);
                    state = State::Path;
                    --pointer;
                }
            }
            break;

        // https://url.spec.whatwg.org/#relative-slash-state
        case State::RelativeSlash:
            if (special && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
                authority_start = pointer + 1;
            } else {
                url.m_username = base->m_username;
                url.m_password = base->m_password;
                url.m_host = base->m_host;
                url.m_port = base->m_port;
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#special-authority-slashes-state
        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && at(pointer + 1) == '/')
                ++pointer;
            else
                --pointer;
            break;

        // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --pointer;
                authority_start = pointer + 1;
            }
            break;

        // https://url.spec.whatwg.org/#authority-state
        case State::Authority:
            if (c == '@') {
                // 1.2. An earlier "@" belongs to the credentials.
                if (at_sign_seen)
                    (password_token_seen ? url.m_password : url.m_username) += "%40";
                at_sign_seen = true;
                // 1.4. The first ":" splits username from password.
                for (auto index = authority_start; index < pointer; ++index) {
                    auto const code_point = input[index];
                    if (code_point == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen ? url.m_password : url.m_username, code_point, EncodeSet::Userinfo);
                }
                authority_start = pointer + 1;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // 2.1. Credentials without a host.
                if (at_sign_seen && authority_start == pointer)
                    return Err { std::string(empty_host_error) };
                // 2.2. Go back to the start of the host.
                pointer = authority_start - 1;
                state = State::Host;
            }
            break;

        // https://url.spec.whatwg.org/#host-state
        case State::Host:
        case State::Hostname:
            if (c == ':' && !inside_brackets) {
                // 2.
                if (buffer.empty())
                    return Err { std::string(empty_host_error) };
                url.m_host = TRY(parse_host(buffer, !special));
                buffer.clear();
                state = State::Port;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // 3.
                --pointer;
                if (special && buffer.empty())
                    return Err { std::string(empty_host_error) };
                url.m_host = TRY(parse_host(buffer, !special));
                buffer.clear();
                state = State::PathStart;
            } else {
                // 4.
                if (c == '[')
                    inside_brackets = true;
                if (c == ']')
                    inside_brackets = false;
                append_utf8(buffer, c);
            }
            break;

        // https://url.spec.whatwg.org/#port-state
        case State::Port:
            if (is_ascii_digit(c)) {
                buffer += static_cast<char>(c);
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (!buffer.empty()) {
                    // Leading zeros are allowed, so the digits are summed up rather than counted.
                    uint32_t port = 0;
                    for (auto digit : buffer) {
                        port = port * 10 + static_cast<uint32_t>(digit - '0');
                        if (port > 0xFFFF)
                            return Err { std::string(port_error) };
                    }
                    if (default_port(url.m_scheme) == port)
                        url.m_port.reset();
                    else
                        url.m_port = static_cast<uint16_t>(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --pointer;
            } else {
                return Err { std::string(port_error) };
            }
            break;

        // https://url.spec.whatwg.org/#file-state
        case State::File:
            set_scheme("file");
            url.m_host = std::string();
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else if (base && base->m_scheme == "file") {
                url.m_host = base->m_host;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.m_query.reset();
                    if (!starts_with_windows_drive_letter(input, static_cast<std::size_t>(pointer)))
                        shorten_path(url);
                    else
                        url.m_path_segments.clear();
                    state = State::Path;
                    --pointer;
                }
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#file-slash-state
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
            } else {
                if (base && base->m_scheme == "file") {
                    url.m_host = base->m_host;
                    if (!starts_with_windows_drive_letter(input, static_cast<std::size_t>(pointer))
                        && !base->m_path_segments.empty() && is_normalized_windows_drive_letter(base->m_path_segments[0]))
                        url.m_path_segments.push_back(base->m_path_segments[0]);
                }
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#file-host-state
        case State::FileHost:
            if (c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (is_windows_drive_letter(buffer)) {
                    // The drive letter stays in the buffer and becomes the first path segment.
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.m_host = std::string();
                    state = State::PathStart;
                } else {
                    auto host = TRY(parse_host(buffer, false));
                    if (host == "localhost")
                        host.clear();
                    url.m_host = std::move(host);
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                append_utf8(buffer, c);
            }
            break;

        // https://url.spec.whatwg.org/#path-start-state
        case State::PathStart:
            if (special) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --pointer;
            } else if (c == '?') {
                url.m_query = std::string();
                state = State::Query;
            } else if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                state = State::Path;
                if (c != '/')
                    --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#path-state
        case State::Path:
            if (c == end_of_input || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                bool const slash = c == '/' || (special && c == '\\');
                if (is_double_dot_segment(buffer)) {
                    // 1.2. "/usr/.." ends in "/", not in no path at all.
                    shorten_path(url);
                    if (!slash)
                        url.m_path_segments.emplace_back();
                } else if (is_single_dot_segment(buffer) && !slash) {
                    url.m_path_segments.emplace_back();
                } else if (!is_single_dot_segment(buffer)) {
                    if (url.m_scheme == "file" && url.m_path_segments.empty() && is_windows_drive_letter(buffer))
                        buffer[1] = ':';
                    url.m_path_segments.push_back(std::move(buffer));
                }
                buffer.clear();
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                }
                if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                }
            } else {
                append_percent_encoded(buffer, c, EncodeSet::Path);
            }
            break;

        // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
        case State::OpaquePath:
            if (c == '?') {
                url.m_query = std::string();
                state = State::Query;
            } else if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c == ' ') {
                // An opaque path never ends in a bare space, so it survives a round trip.
                auto const next = at(pointer + 1);
                url.m_path_segments[0] += (next == '?' || next == '#') ? "%20" : " ";
            } else if (c != end_of_input) {
                append_percent_encoded(url.m_path_segments[0], c, EncodeSet::C0Control);
            }
            break;

        // https://url.spec.whatwg.org/#query-state
        case State::Query:
            if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                // Encoding code point by code point equals encoding the buffer at the end.
                append_percent_encoded(*url.m_query, c, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;

        // https://url.spec.whatwg.org/#fragment-state
        case State::Fragment:
            if (c != end_of_input)
                append_percent_encoded(*url.m_fragment, c, EncodeSet::Fragment);
            break;
        }

        if (pointer >= size)
            break;
    }

    return url;
}

}
