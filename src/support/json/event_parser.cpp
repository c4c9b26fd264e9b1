#include "support/json/event_parser.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

namespace korvane::json {

namespace {

// Bytes a string may hold as they are: printable ASCII but the quote and the
// backslash. Anything else ends a run of plain bytes.
constexpr auto plain_bytes = [] {
    std::array<bool, 256> table {};
    for (int byte = 0x20; byte < 0x80; ++byte)
        table[static_cast<size_t>(byte)] = byte != '"' && byte != '\\';
    return table;
}();

constexpr std::uint64_t each_byte(std::uint8_t value)
{
    return 0x0101010101010101ull * value;
}

// Whether any of eight bytes is not plain; a word with none can be taken whole.
bool has_special_byte(std::uint64_t word)
{
    constexpr std::uint64_t high_bits = each_byte(0x80);
    auto has_zero_byte = [](std::uint64_t value) { return (value - each_byte(0x01)) & ~value & high_bits; };
    auto has_byte_below_space = (word - each_byte(0x20)) & ~word & high_bits;
    return ((word & high_bits) | has_byte_below_space | has_zero_byte(word ^ each_byte('"')) | has_zero_byte(word ^ each_byte('\\'))) != 0;
}

bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Floats are read in the C locale whatever the process's locale is, so "1.5"
// never depends on the user's decimal separator.
locale_t c_locale()
{
    static locale_t const locale = newlocale(LC_ALL_MASK, "C", locale_t {});
    return locale;
}

class Parser {
public:
    Parser(std::string_view text, Events& events)
        : m_at(text.data())
        , m_end(text.data() + text.size())
        , m_events(events)
    {
    }

    bool parse()
    {
        skip_byte_order_mark();
        while (true) {
            auto const step = value();
            if (step == Step::Failed)
                return false;
            if (step == Step::Opened)
                continue;
            auto const next = after_value();
            if (next == Step::Failed)
                return false;
            if (next == Step::Finished)
                break;
        }
        skip_white_space();
        return m_at == m_end;
    }

private:
    bool at_end() const { return m_at == m_end; }
    char peek() const { return *m_at; }

    void skip_byte_order_mark()
    {
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            m_at += 3;
    }

    void skip_white_space()
    {
        while (!at_end() && is_white_space(peek()))
            ++m_at;
    }

    bool expect(char c)
    {
        skip_white_space();
        if (at_end() || peek() != c)
            return false;
        ++m_at;
        return true;
    }

    // What one step of the parse left: a container opened (its first value
    // comes next), a value finished, or a failure.
    enum class Step {
        Failed,
        Opened,
        Finished,
    };

    static Step step_if(bool succeeded, Step step) { return succeeded ? step : Step::Failed; }

    // One value, or the opening of a container with its first key; the
    // members are read by later turns of the loop in parse(), so nesting
    // never recurses.
    Step value()
    {
        skip_white_space();
        if (at_end())
            return Step::Failed;
        switch (peek()) {
        case '{':
            ++m_at;
            if (!m_events.start_object())
                return Step::Failed;
            skip_white_space();
            if (!at_end() && peek() == '}') {
                ++m_at;
                return step_if(m_events.end_object(), Step::Finished);
            }
            m_open.push_back('{');
            return step_if(member_key(), Step::Opened);
        case '[':
            ++m_at;
            if (!m_events.start_array())
                return Step::Failed;
            skip_white_space();
            if (!at_end() && peek() == ']') {
                ++m_at;
                return step_if(m_events.end_array(), Step::Finished);
            }
            m_open.push_back('[');
            return Step::Opened;
        case '"':
            ++m_at;
            return step_if(string() && m_events.string(m_text), Step::Finished);
        case 't':
            return step_if(literal("true") && m_events.boolean(true), Step::Finished);
        case 'f':
            return step_if(literal("false") && m_events.boolean(false), Step::Finished);
        case 'n':
            return step_if(literal("null") && m_events.null(), Step::Finished);
        default:
            return step_if(number(), Step::Finished);
        }
    }

    bool member_key()
    {
        skip_white_space();
        if (at_end() || peek() != '"')
            return false;
        ++m_at;
        return string() && m_events.key(m_text) && expect(':');
    }

    // After a value: closes every container that ends here, then steps past
    // the comma (and the key) before the next value. Finished when the
    // outermost value has closed, Opened when another value comes.
    Step after_value()
    {
        while (!m_open.empty()) {
            skip_white_space();
            if (at_end())
                return Step::Failed;
            char const kind = m_open.back();
            char const c = *m_at++;
            if (c == ',')
                return kind == '{' ? step_if(member_key(), Step::Opened) : Step::Opened;
            if (c != (kind == '{' ? '}' : ']'))
                return Step::Failed;
            m_open.pop_back();
            if (!(kind == '{' ? m_events.end_object() : m_events.end_array()))
                return Step::Failed;
        }
        return Step::Finished;
    }

    bool literal(std::string_view word)
    {
        if (static_cast<size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        char const* start = m_at;
        bool const negative = !at_end() && peek() == '-';
        if (negative)
            ++m_at;
        if (at_end() || !is_digit(peek()))
            return false;
        if (peek() == '0')
            ++m_at;
        else
            skip_digits();
        bool integral = true;
        if (!at_end() && peek() == '.') {
            ++m_at;
            if (at_end() || !is_digit(peek()))
                return false;
            skip_digits();
            integral = false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++m_at;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++m_at;
            if (at_end() || !is_digit(peek()))
                return false;
            skip_digits();
            integral = false;
        }
        // strtoll and strtod want a terminated text.
        std::string const token(start, m_at);
        if (integral) {
            char* end = nullptr;
            errno = 0;
            if (negative) {
                auto value = std::strtoll(token.c_str(), &end, 10);
                if (errno == 0)
                    return m_events.number_integer(value);
            } else {
                auto value = std::strtoull(token.c_str(), &end, 10);
                if (errno == 0)
                    return m_events.number_unsigned(value);
            }
        }
        // Also an integer too large for 64 bits.
        double const value = strtod_l(token.c_str(), nullptr, c_locale());
        if (!std::isfinite(value))
            return false;
        return m_events.number_float(value);
    }

    void skip_digits()
    {
        while (!at_end() && is_digit(peek()))
            ++m_at;
    }

    // The rest of a string after its opening quote, into m_text. Runs of
    // bytes that stand for themselves (plain ASCII and well-formed UTF-8)
    // are appended whole; only escapes are decoded byte by byte.
    bool string()
    {
        m_text.clear();
        // A text of megabytes would otherwise grow its buffer a couple of
        // dozen times; decoded, it is never longer than its escaped form.
        m_text.reserve(static_cast<size_t>(closing_quote() - m_at));
        char const* run = m_at;
        while (true) {
            while (m_end - m_at >= 8) {
                std::uint64_t word;
                std::memcpy(&word, m_at, 8);
                if (has_special_byte(word))
                    break;
                m_at += 8;
            }
            while (!at_end() && plain_bytes[static_cast<std::uint8_t>(peek())])
                ++m_at;
            if (at_end())
                return false;
            auto const byte = static_cast<std::uint8_t>(peek());
            if (byte >= 0x80) {
                if (!skip_utf8_sequence())
                    return false;
                continue;
            }
            m_text.append(run, m_at);
            if (byte == '"') {
                ++m_at;
                return true;
            }
            if (byte != '\\')
                return false;
            ++m_at;
            if (!escape())
                return false;
            run = m_at;
        }
    }

    // The quote that ends the string starting at m_at (one not escaped by
    // an odd number of backslashes), or the end of the text.
    char const* closing_quote() const
    {
        char const* from = m_at;
        while (true) {
            auto const* quote = static_cast<char const*>(std::memchr(from, '"', static_cast<size_t>(m_end - from)));
            if (quote == nullptr)
                return m_end;
            auto const* before = quote;
            while (before > m_at && before[-1] == '\\')
                --before;
            if ((quote - before) % 2 == 0)
                return quote;
            from = quote + 1;
        }
    }

    // A multi-byte UTF-8 sequence at m_at, stepped over when well-formed
    // (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool skip_utf8_sequence()
    {
        auto byte = [&](std::ptrdiff_t offset) { return static_cast<std::uint8_t>(m_at[offset]); };
        auto const lead = byte(0);
        int length;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        if (byte(1) < low || byte(1) > high)
            return false;
        for (int index = 2; index < length; ++index) {
            if (byte(index) < 0x80 || byte(index) > 0xBF)
                return false;
        }
        m_at += length;
        return true;
    }

    bool escape()
    {
        if (at_end())
            return false;
        char const c = *m_at++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            m_text.push_back(c);
            return true;
        case 'b':
            m_text.push_back('\b');
            return true;
        case 'f':
            m_text.push_back('\f');
            return true;
        case 'n':
            m_text.push_back('\n');
            return true;
        case 'r':
            m_text.push_back('\r');
            return true;
        case 't':
            m_text.push_back('\t');
            return true;
        case 'u':
            return unicode_escape();
        default:
            return false;
        }
    }

    // Four hex digits at `at`, or -1.
    int hex_quad_at(char const* at) const
    {
        if (m_end - at < 4)
            return -1;
        int value = 0;
        for (int index = 0; index < 4; ++index) {
            int const digit = hex_value(at[index]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    static bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    static bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    // \uXXXX after the backslash and the u. A high surrogate escape followed
    // by an escaped low one is one character; a surrogate without its partner
    // becomes U+FFFD, as a text encoder turns a lone UTF-16 unit into UTF-8,
    // since every JSON writer passes a page's lone surrogates on as escapes.
    bool unicode_escape()
    {
        int const first = hex_quad_at(m_at);
        if (first < 0)
            return false;
        m_at += 4;
        if (is_high_surrogate(first) && m_end - m_at >= 2 && m_at[0] == '\\' && m_at[1] == 'u') {
            int const second = hex_quad_at(m_at + 2);
            if (is_low_surrogate(second)) {
                m_at += 6;
                append_utf8(m_text, 0x10000 + ((static_cast<std::uint32_t>(first) - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00));
                return true;
            }
        }
        append_utf8(m_text, is_high_surrogate(first) || is_low_surrogate(first) ? 0xFFFD : static_cast<std::uint32_t>(first));
        return true;
    }

    char const* m_at;
    char const* m_end;
    Events& m_events;
    // '{' or '[' for each container open around the current value.
    std::vector<char> m_open;
    std::string m_text;
};

}

bool parse_events(std::string_view text, Events& events)
{
    return Parser(text, events).parse();
}

}
