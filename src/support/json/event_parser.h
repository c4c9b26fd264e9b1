#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::json {

// Receives the parts of a JSON text in the order they come. A false answer
// stops the parse.
class Events {
public:
    virtual ~Events() = default;

    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number_integer(std::int64_t value) = 0;
    virtual bool number_unsigned(std::uint64_t value) = 0;
    virtual bool number_float(double value) = 0;
    // The text may be moved from.
    virtual bool string(std::string& value) = 0;
    virtual bool key(std::string& name) = 0;
    virtual bool start_object() = 0;
    virtual bool end_object() = 0;
    virtual bool start_array() = 0;
    virtual bool end_array() = 0;
};

// Parses one JSON text (RFC 8259) without recursion, so nesting costs one
// byte per open level and never the stack. Accepts and refuses what
// nlohmann::json's strict parser does, but for one thing: an escaped
// surrogate without its partner reads as U+FFFD, where the library refuses
// the whole text. A UTF-8 byte order mark at the start is skipped; strings
// must be well-formed UTF-8 without raw control characters; integers outside
// 64 bits become floats and a float outside a double is refused; nothing may
// follow the value but white space. False when the text is not JSON or an
// event stopped it.
bool parse_events(std::string_view text, Events& events);

}
