/*
 * Turns the host part of a URL into its serialized form. Bracketed input is parsed and
 * re-serialized as an IPv6 address, and opaque hosts are checked and percent-encoded. Other hosts
 * are percent-decoded, mapped to ASCII through ICU's UTS #46 processor (or only lower-cased when
 * already plain ASCII), then re-read as IPv4 when they end in a number. Parser::parse_host is the
 * one entry outside the anonymous namespace; the only shared state is the UTS #46 processor,
 * opened once and then only read.
 */
#include "support/url/parser.h"

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/percent_encoding.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unicode/uidna.h>

namespace korvane::url {

namespace {

// A value above every Unicode code point, so c_at can report the end of input through the same
// char32_t it uses for characters.
constexpr char32_t end_of_input = 0xFFFFFFFF;

constexpr char const* empty_host_error = "empty host";
constexpr char const* idna_error = "invalid international domain name";
constexpr char const* ipv4_error = "invalid IPv4 address";
constexpr char const* ipv6_error = "invalid IPv6 address";
constexpr char const* domain_character_error = "invalid domain character";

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
    // Adds all C0 controls, '%' and DEL to the host set; it is applied to the ASCII result of
    // domain_to_ascii.
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 processor is immutable once opened, so one instance serves every thread.
UIDNA const* uts46()
{
    // A function-local static is initialized once even when threads race. If opening fails, the
    // stored pointer stays null and every domain that needs UTS #46 processing is then rejected.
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
    // Only the letters ignore case, so "XN--abc" counts as an ACE label just as "xn--abc" does.
    return label.size() >= 4 && text::to_ascii_lowercase(label[0]) == 'x' && text::to_ascii_lowercase(label[1]) == 'n' && label[2] == '-' && label[3] == '-';
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false.
Result<std::string> domain_to_ascii(std::string_view domain)
{
    std::string result;
    // 1. An ASCII domain without "xn--" labels only needs lower-casing.
    bool fast = true;
    std::size_t label_start = 0;
    // The loop also visits index == size, so the last label, which no dot ends, is checked for the
    // prefix too; it quits as soon as fast turns false.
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
            result += static_cast<char>(text::to_ascii_lowercase(c));
    } else {
        auto const* idna = uts46();
        // Domains longer than a quarter of INT32_MAX are refused before the int32_t casts below.
        if (!idna || domain.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4))
            return Err { std::string(idna_error) };
        // The first guess is the input plus 64 bytes. On overflow ICU returns the needed length
        // and the buffer is resized to it; the second attempt must then succeed or the domain
        // fails.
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
            // Any other UTS #46 finding, such as a bidi or joiner violation, fails the domain even
            // when status reports success.
            if ((info.errors & ~ignored) != 0)
                return Err { std::string(idna_error) };
            // length is the ASCII form's size, which may be shorter than the buffer; trimming here
            // leaves no padding bytes behind.
            result.resize(static_cast<std::size_t>(length));
            break;
        }
    }
    // 2-3. An empty result fails, and so does a forbidden domain code point.
    if (result.empty())
        return Err { std::string(idna_error) };
    // Checked byte by byte on the ASCII result. Example: a host written as "a%25b" decodes to
    // "a%b", takes the fast path and fails here on '%'.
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
        // Always yields at least one part: "" gives [""] and "a." gives ["a", ""]. That is why
        // callers may use back() without a check.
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
    // Example: "0x1F" is hex 31 and "017" is octal 15, while "0" alone stays decimal because a
    // lone zero has no prefix to strip.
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
        if (radix == 16 && text::is_ascii_hex_digit(c))
            digit = text::parse_ascii_hex_digit(c);
        else if (radix == 10 && text::is_ascii_digit(c))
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
    // Example: "example.com." drops its empty last label and tests "com", which fails. "a.0x" ends
    // in a number because parse_ipv4_number("0x") gives 0.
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
            digits = digits && text::is_ascii_digit(c);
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
    // An empty middle part, as in "1..2", fails here because parse_ipv4_number rejects the empty
    // string.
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
    // Example: "192.168.1" gives [192, 168, 1]. Three parts leave two bytes for the last, so it
    // may reach 65535, and the sum 1 + (192 << 24) + (168 << 16) serializes as 192.168.0.1.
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
        // The "::" itself takes a piece slot, so for "::1" compress is 1 and the 1 is written at
        // index 1.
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
        // At most four hex digits are read. A fifth leaves the pointer on a digit, which the check
        // after this loop rejects as neither ':' nor the end.
        while (length < 4 && text::is_ascii_hex_digit(c_at(pointer))) {
            value = value * 0x10 + text::parse_ascii_hex_digit(c_at(pointer));
            ++pointer;
            ++length;
        }
        // 6.5. An embedded IPv4 address.
        if (c_at(pointer) == '.') {
            if (length == 0)
                return failure();
            // The hex digits just read are rewound and read again as the first decimal IPv4
            // number.
            pointer -= length;
            // An IPv4 tail fills two pieces, so it must start at index 6 or earlier.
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
                if (!text::is_ascii_digit(c_at(pointer)))
                    return failure();
                while (text::is_ascii_digit(c_at(pointer))) {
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
            // A single ':' at the very end, as in "1:", fails.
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
        // Example: "1::2" leaves [1, 0, 2, 0, ...] with compress 2 and piece_index 3. One swap
        // moves the 2 to index 7, giving 1:0:0:0:0:0:0:2.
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
    // Starting at 1 means a lone zero piece is never compressed, and the strict > keeps the first
    // of two equally long runs.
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
        // The previous piece has already written its ':', so a compression after index 0 adds only
        // one more; ignore0 then skips the zero pieces of the run.
        if (compress == piece_index) {
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        auto const piece = address[piece_index];
        bool leading = true;
        // Leading zero nibbles are skipped but the last nibble is always written, so 0x0000 prints
        // "0" and 0x00AB prints "ab".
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
    std::u32string code_points;
    // Invalid UTF-8 decodes to U+FFFD here, which passes the forbidden-host check.
    for (std::size_t index = 0; index < input.size();)
        code_points += text::decode_utf8_code_point(input, index);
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

}

// https://url.spec.whatwg.org/#concept-host-parser
Result<std::string> Parser::parse_host(std::string_view input, IsOpaque is_opaque)
{
    // 1. An IPv6 address in brackets.
    if (!input.empty() && input.front() == '[') {
        // A lone "[", or a "[" without a closing "]", fails before the IPv6 parser runs.
        if (input.size() < 2 || input.back() != ']')
            return Err { std::string(ipv6_error) };
        auto address = TRY(parse_ipv6(input.substr(1, input.size() - 2)));
        return serialize_ipv6(address);
    }
    // 2. Hosts of non-special URLs are opaque.
    if (is_opaque == IsOpaque::Yes)
        return parse_opaque_host(input);
    // 3. Callers never pass the empty string; treat it as the missing host it is.
    if (input.empty())
        return Err { std::string(empty_host_error) };
    // 4. Percent-decode, then UTF-8 decode without BOM.
    auto const domain = text::to_valid_utf8(percent_decode(input));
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

}
