#include "support/log/log.h"

#include "support/text/utf8.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace korvane::log {

namespace {

void append_hex_escape(std::string& line, char const* prefix, unsigned value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    line += prefix;
    line += digits[(value >> 4) & 0xF];
    line += digits[value & 0xF];
}

// Texts in a line come from callers (a typed URL, a server's answer), so a
// control character in them would end the line early, start a forged one or
// drive the terminal. C0 controls, DEL and bytes that are not UTF-8 become
// "\xHH"; C1 controls (U+0080..U+009F) become "\u00HH". Everything else,
// backslashes included, is written as it is.
void append_escaped(std::string& line, std::string_view text)
{
    size_t index = 0;
    while (index < text.size()) {
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x20 && byte < 0x7F) {
            line += static_cast<char>(byte);
            ++index;
            continue;
        }
        if (byte < 0x80) {
            append_hex_escape(line, "\\x", byte);
            ++index;
            continue;
        }
        auto length = text::well_formed_sequence_length(text, index);
        if (length == 0) {
            append_hex_escape(line, "\\x", byte);
            ++index;
            continue;
        }
        auto second = static_cast<unsigned char>(text[index + 1]);
        if (byte == 0xC2 && second <= 0x9F)
            append_hex_escape(line, "\\u00", second);
        else
            line.append(text.substr(index, length));
        index += length;
    }
}

void write_to_standard_error(std::string const& line)
{
    size_t written = 0;
    while (written < line.size()) {
        auto count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // Without a standard error the line is simply lost.
        if (count <= 0)
            return;
        written += static_cast<size_t>(count);
    }
}

}

void line(std::string_view subsystem, std::string_view text)
{
    std::string line = "[korvane-";
    append_escaped(line, subsystem);
    line += "] ";
    append_escaped(line, text);
    line += '\n';
    write_to_standard_error(line);
}

void plain(std::string_view text)
{
    std::string line;
    append_escaped(line, text);
    line += '\n';
    write_to_standard_error(line);
}

}
