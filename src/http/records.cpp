/*
 * Reads request payloads from JSON through per-field readers, and writes response payloads as
 * compact JSON text in two ways: to_json builds a library value, while to_compact_text drives one
 * put_response template over two sinks. The first pass counts bytes with MeasuringSink, and the
 * second appends through TextSink to a string reserved to that count. Both sinks offer put, mark
 * and rewind, so the same writer code serves each pass. Strings are escaped with an eight-byte
 * fast scan and fall back to the JSON library for malformed UTF-8. The hand-back variant writes a
 * valid body in one-megabyte slices and returns each slice's pages once it is written.
 */
#include "http/records.h"

#include "support/json/record_reader.h"
#include "support/memory/free_memory.h"
#include "support/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace korvane::http {

namespace {

using json::FieldReader;
using json::Json;
using json::Presence;

// Adapts a field reader (`read_string`, …) into a FieldReader that stores into `target`.
template<typename T, typename Read>
FieldReader field(std::string_view name, Presence presence, T& target, Read read)
{
    // The reader keeps a reference to target, so it is usable only while the record being filled
    // is alive; each caller below builds and uses its readers inside one function.
    return { name, presence, [&target, read](Json const& value) -> Status<> {
                auto result = read(value);
                if (result.is_error())
                    return Err { result.release_error() };
                // The target is assigned only after a successful read, so on an error it keeps its
                // default; enabled, for example, stays false.
                target = result.release_value();
                return Empty {};
            } };
}

Result<KeyValue> read_key_value(Json const& value)
{
    KeyValue row;
    FieldReader const fields[] = {
        field("key", Presence::Required, row.key, json::read_string),
        field("value", Presence::Required, row.value, json::read_string),
        field("enabled", Presence::Required, row.enabled, json::read_bool),
    };
    TRY(json::read_record(value, "KeyValue", fields));
    return row;
}

Result<FormDataPart> read_form_data_part(Json const& value)
{
    FormDataPart row;
    // The optional fields start as empty optionals and change only if their reader is called, so a
    // missing value or file_path stays empty.
    FieldReader const fields[] = {
        field("key", Presence::Required, row.key, json::read_string),
        field("type", Presence::Required, row.type, json::read_string),
        field("value", Presence::Optional, row.value, json::read_string),
        field("file_path", Presence::Optional, row.file_path, json::read_string),
        field("enabled", Presence::Required, row.enabled, json::read_bool),
    };
    TRY(json::read_record(value, "FormDataPart", fields));
    return row;
}

Result<std::vector<KeyValue>> read_headers(Json const& value)
{
    return json::read_sequence<KeyValue>(value, read_key_value);
}

Result<std::vector<FormDataPart>> read_form_data(Json const& value)
{
    return json::read_sequence<FormDataPart>(value, read_form_data_part);
}

// Counts what would be written, so the real pass can size its buffer once.
class MeasuringSink {
public:
    void put(char) { ++m_size; }
    void put(std::string_view text) { m_size += text.size(); }
    // mark and rewind match TextSink's, so put_string can undo a failed attempt in the measuring
    // pass too; here undoing only resets the count.
    size_t mark() const { return m_size; }
    void rewind(size_t mark) { m_size = mark; }
    size_t size() const { return m_size; }

private:
    size_t m_size = 0;
};

// Appends to a string it does not own, which must outlive the sink; rewind truncates that string
// back to an earlier mark.
class TextSink {
public:
    explicit TextSink(std::string& text)
        : m_text(text)
    {
    }
    void put(char c) { m_text.push_back(c); }
    void put(std::string_view text) { m_text.append(text); }
    size_t mark() const { return m_text.size(); }
    void rewind(size_t mark) { m_text.resize(mark); }

private:
    std::string& m_text;
};

// True when none of eight bytes needs a look of its own: no control
// character, quote, backslash or byte of a multi-byte sequence.
bool are_plain_ascii(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // has_byte_below(v, n) sets a lane's high bit when that byte is below n. A borrow can mark
    // extra lanes only above a lane that truly matches, so testing the whole result for zero stays
    // exact.
    auto has_byte_below = [&](std::uint64_t value, std::uint64_t limit) { return (value - ones * limit) & ~value & highs; };
    auto has_zero_byte = [&](std::uint64_t value) { return has_byte_below(value, 1); };
    // XOR with a repeated quote or backslash turns exactly those bytes into zero, which
    // has_zero_byte then finds, and word & highs catches every byte from 0x80 up. Only the whole
    // result is tested, so the native byte order of the memcpy load does not change the answer.
    // For example, ab"cdefg gives a zero lane after the quote XOR, so the word is not plain.
    return ((word & highs) | has_byte_below(word, 0x20) | has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\'))) == 0;
}

// The inside of a JSON string as the JSON library writes it: the short
// escapes, \u00xx for other control characters, everything else as is.
// False, with part of it written, at the first byte that is not well-formed UTF-8.
template<typename Sink>
bool put_string_content(Sink& sink, std::string_view text)
{
    // run is the start of the stretch not yet written. Plain bytes are passed on in runs, flushed
    // before each escape and once at the end; for the text a"b the writer puts a, then \", then b.
    size_t run = 0;
    size_t index = 0;
    while (index < text.size()) {
        // The fast scan needs eight whole bytes; a shorter tail is checked byte by byte.
        if (index + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + index, sizeof word);
            if (are_plain_ascii(word)) {
                index += sizeof word;
                continue;
            }
        }
        // A word with a special byte falls through to look at its first byte only; the next turn
        // tries the fast scan again one byte or one character later.
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x80) {
            // A well-formed sequence is skipped whole, so its bytes stay in the current run and
            // are copied unchanged.
            auto length = text::well_formed_sequence_length(text, index);
            if (length == 0)
                return false;
            index += length;
            continue;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            ++index;
            continue;
        }
        // Flush the plain run before this byte. The run restarts just after it, because the byte
        // itself is written as an escape.
        sink.put(text.substr(run, index - run));
        run = ++index;
        switch (byte) {
        case '"':
            sink.put("\\\"");
            break;
        case '\\':
            sink.put("\\\\");
            break;
        case '\b':
            sink.put("\\b");
            break;
        case '\f':
            sink.put("\\f");
            break;
        case '\n':
            sink.put("\\n");
            break;
        case '\r':
            sink.put("\\r");
            break;
        case '\t':
            sink.put("\\t");
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            char escape[] = { '\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF] };
            sink.put(std::string_view(escape, sizeof escape));
        }
        }
    }
    // Flush the last run; for text with nothing to escape, this is the only put.
    sink.put(text.substr(run));
    return true;
}

template<typename Sink>
void put_string(Sink& sink, std::string_view text)
{
    // The mark is taken before the opening quote, so a failed attempt is erased quote and all.
    auto mark = sink.mark();
    sink.put('"');
    if (put_string_content(sink, text)) {
        sink.put('"');
        return;
    }
    // Rare (our texts are decoded already); the library's replacement rules apply.
    sink.rewind(mark);
    // The library writes its own quotes. The measuring pass takes this same path for the same
    // text, so its count still matches the written length.
    sink.put(json::to_compact_text(json::OrderedJson(std::string(text))));
}

constexpr bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The body as put_string writes it, a megabyte at a time, each megabyte's
// pages handed back once written: the body is not needed after its text is
// made, and the two are never both whole in memory. Only for well-formed
// UTF-8, which never needs the library's replacement pass.
void put_body_handing_back(TextSink& sink, std::string& body)
{
    // Each slice is 1 MiB before it is stretched to a character boundary.
    constexpr size_t slice = 1 << 20;
    sink.put('"');
    size_t start = 0;
    while (start < body.size()) {
        auto end = std::min(body.size(), start + slice);
        // A slice ends before a character, never inside one.
        while (end < body.size() && is_continuation_byte(body[end]))
            ++end;
        // The result is not checked: the caller passes only valid UTF-8, and slices cut at
        // character starts stay valid, so the fast writer does not fail here.
        put_string_content(sink, std::string_view(body).substr(start, end - start));
        // The slice is not read again after this; start moves past it.
        memory::hand_back_pages(body.data() + start, end - start);
        start = end;
    }
    sink.put('"');
}

template<typename Sink>
void put_number(Sink& sink, std::uint64_t value)
{
    // Twenty characters hold the largest 64-bit value, 18446744073709551615, so to_chars always
    // fits.
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    sink.put(std::string_view(digits, static_cast<size_t>(end - digits)));
}

template<typename Sink>
void put_optional_number(Sink& sink, std::optional<std::uint64_t> const& value)
{
    if (value)
        put_number(sink, *value);
    else
        sink.put("null");
}

template<typename Sink>
void put_optional_text(Sink& sink, std::optional<std::string> const& value)
{
    if (value)
        put_string(sink, *value);
    else
        sink.put("null");
}

// The keys and their order are those of to_json below.
template<typename Sink, typename PutBody>
void put_response(Sink& sink, HttpResponsePayload const& response, PutBody put_body)
{
    sink.put("{\"status\":");
    put_number(sink, response.status);
    sink.put(",\"status_text\":");
    put_string(sink, response.status_text);
    sink.put(",\"headers\":{");
    // first keeps a comma from being written before the first entry. The map yields names in
    // sorted order, which is the same order to_json inserts them.
    bool first = true;
    for (auto const& [name, value] : response.headers) {
        if (!first)
            sink.put(',');
        first = false;
        put_string(sink, name);
        sink.put(':');
        put_string(sink, value);
    }
    sink.put("},\"set_cookies\":[");
    first = true;
    for (auto const& cookie : response.set_cookies) {
        if (!first)
            sink.put(',');
        first = false;
        sink.put("{\"url\":");
        put_string(sink, cookie.url);
        sink.put(",\"value\":");
        put_string(sink, cookie.value);
        sink.put('}');
    }
    sink.put("],\"final_url\":");
    put_optional_text(sink, response.final_url);
    sink.put(",\"body\":");
    // The body goes through a callback so that the two passes can write it differently.
    put_body();
    sink.put(",\"size_bytes\":");
    put_number(sink, response.size_bytes);
    sink.put(",\"duration_ms\":");
    put_number(sink, response.duration_ms);
    sink.put(",\"timing\":{\"total_ms\":");
    put_number(sink, response.timing.total_ms);
    sink.put(",\"dns_ms\":");
    put_optional_number(sink, response.timing.dns_ms);
    sink.put(",\"connect_ms\":");
    put_optional_number(sink, response.timing.connect_ms);
    sink.put(",\"ttfb_ms\":");
    put_optional_number(sink, response.timing.ttfb_ms);
    sink.put("},\"error\":");
    put_optional_text(sink, response.error);
    sink.put(",\"request_method\":");
    put_optional_text(sink, response.request_method);
    sink.put('}');
}

// Measured first, so the text is written into one buffer of the right size.
template<typename PutBody>
std::string response_text(HttpResponsePayload const& response, PutBody put_body)
{
    MeasuringSink measure;
    // The count always uses put_string on the body. put_body_handing_back writes the same bytes
    // for valid UTF-8, so the count holds for both writers.
    put_response(measure, response, [&] { put_string(measure, response.body); });
    std::string text;
    // Reserving the counted size lets the second pass append without reallocating.
    text.reserve(measure.size());
    TextSink sink(text);
    put_response(sink, response, [&] { put_body(sink); });
    return text;
}

// A missing value becomes JSON null, just as put_optional_number writes it.
json::OrderedJson optional_number(std::optional<std::uint64_t> const& value)
{
    return value ? json::OrderedJson(*value) : json::OrderedJson(nullptr);
}

json::OrderedJson optional_text(std::optional<std::string> const& value)
{
    return value ? json::OrderedJson(*value) : json::OrderedJson(nullptr);
}

}

// Reads the typed fields through read_record, then reads the secret parameter names by hand and
// leniently.
Result<HttpRequestPayload> read_http_request_payload(Json const& value)
{
    HttpRequestPayload payload;
    FieldReader const fields[] = {
        field("method", Presence::Required, payload.method, json::read_string),
        field("url", Presence::Required, payload.url, json::read_string),
        field("headers", Presence::Required, payload.headers, read_headers),
        field("body", Presence::Optional, payload.body, json::read_string),
        field("body_type", Presence::Required, payload.body_type, json::read_string),
        field("form_data", Presence::Optional, payload.form_data, read_form_data),
        field("timeout_ms", Presence::Optional, payload.timeout_ms, json::read_u64),
        field("ignore_ssl", Presence::Required, payload.ignore_ssl, json::read_bool),
    };
    TRY(json::read_record(value, "HttpRequestPayload", fields));
    // A missing or non-list value leaves the list empty, and entries that are not strings are
    // skipped one by one; ["key", 3] gives just "key".
    if (value.is_object()) {
        if (auto names = value.find("secret_query_params"); names != value.end() && names->is_array()) {
            for (auto const& name : *names) {
                if (name.is_string())
                    payload.secret_query_params.push_back(name.get<std::string>());
            }
        }
    }
    return payload;
}

// OrderedJson keeps insertion order, so the keys below come out in the order put_response writes
// them.
json::OrderedJson to_json(HttpResponsePayload const& response)
{
    json::OrderedJson headers = json::OrderedJson::object();
    for (auto const& [name, value] : response.headers)
        headers[name] = value;
    json::OrderedJson cookies = json::OrderedJson::array();
    for (auto const& cookie : response.set_cookies) {
        json::OrderedJson entry;
        entry["url"] = cookie.url;
        entry["value"] = cookie.value;
        cookies.push_back(std::move(entry));
    }
    json::OrderedJson timing;
    timing["total_ms"] = response.timing.total_ms;
    timing["dns_ms"] = optional_number(response.timing.dns_ms);
    timing["connect_ms"] = optional_number(response.timing.connect_ms);
    timing["ttfb_ms"] = optional_number(response.timing.ttfb_ms);

    json::OrderedJson record;
    record["status"] = response.status;
    record["status_text"] = response.status_text;
    record["headers"] = std::move(headers);
    record["set_cookies"] = std::move(cookies);
    record["final_url"] = optional_text(response.final_url);
    record["body"] = response.body;
    record["size_bytes"] = response.size_bytes;
    record["duration_ms"] = response.duration_ms;
    record["timing"] = std::move(timing);
    record["error"] = optional_text(response.error);
    record["request_method"] = optional_text(response.request_method);
    return record;
}

std::string to_compact_text(HttpResponsePayload const& response)
{
    // The body is written by put_string, so malformed UTF-8 goes through the library fallback.
    return response_text(response, [&](TextSink& sink) { put_string(sink, response.body); });
}

std::string to_compact_text_handing_back_body(HttpResponsePayload response)
{
    // The sliced writer has no fallback, so a body that is not valid UTF-8 takes the ordinary
    // path. The response is taken by value so that its body can be given up.
    if (!text::is_valid_utf8(response.body))
        return to_compact_text(response);
    return response_text(response, [&](TextSink& sink) { put_body_handing_back(sink, response.body); });
}

}
