#include "support/base64/base64.h"

#include <array>
#include <cstdint>

namespace korvane::base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char padding = '=';
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table()
{
    std::array<std::uint8_t, 256> table {};
    table.fill(invalid);
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto decode_table = make_decode_table();

std::string symbol_message(std::string_view what, size_t offset, unsigned char byte)
{
    return std::string(what) + " " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

std::string invalid_symbol(size_t offset, unsigned char byte)
{
    return symbol_message("Invalid symbol", offset, byte);
}

}

// https://www.rfc-editor.org/rfc/rfc4648#section-4
void append_encoded(std::string& out, std::string_view bytes)
{
    // Written through a pointer into a buffer sized once: a file or a pack
    // is tens of megabytes, where appending a character at a time costs
    // several times the encoding itself.
    auto const start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    auto* to = out.data() + start;
    auto const* from = reinterpret_cast<unsigned char const*>(bytes.data());
    auto const* whole_end = from + bytes.size() / 3 * 3;
    for (; from != whole_end; from += 3, to += 4) {
        std::uint32_t group = std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
        to[0] = alphabet[group >> 18 & 0x3F];
        to[1] = alphabet[group >> 12 & 0x3F];
        to[2] = alphabet[group >> 6 & 0x3F];
        to[3] = alphabet[group & 0x3F];
    }
    auto rest = bytes.size() % 3;
    if (rest == 1) {
        std::uint32_t group = std::uint32_t(from[0]) << 16;
        to[0] = alphabet[group >> 18 & 0x3F];
        to[1] = alphabet[group >> 12 & 0x3F];
        to[2] = padding;
        to[3] = padding;
    } else if (rest == 2) {
        std::uint32_t group = std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8;
        to[0] = alphabet[group >> 18 & 0x3F];
        to[1] = alphabet[group >> 12 & 0x3F];
        to[2] = alphabet[group >> 6 & 0x3F];
        to[3] = padding;
    }
}

std::string encode(std::string_view bytes)
{
    std::string out;
    append_encoded(out, bytes);
    return out;
}

void Encoder::append(std::string_view bytes)
{
    // The bytes held back from the last piece complete a group first.
    while (held_count_ > 0 && held_count_ < 3 && !bytes.empty()) {
        held_[held_count_++] = bytes.front();
        bytes.remove_prefix(1);
    }
    if (held_count_ == 3) {
        append_encoded(text_, std::string_view(held_, 3));
        held_count_ = 0;
    }
    auto whole = bytes.size() / 3 * 3;
    append_encoded(text_, bytes.substr(0, whole));
    for (auto byte : bytes.substr(whole))
        held_[held_count_++] = byte;
}

std::string Encoder::finish()
{
    append_encoded(text_, std::string_view(held_, held_count_));
    held_count_ = 0;
    return std::move(text_);
}

// https://www.rfc-editor.org/rfc/rfc4648#section-3.5: canonical encoding only.
// Every quad but the last must be four alphabet symbols; the last carries
// the padding, which must be exactly what the encoder writes.
Result<std::string> decode(std::string_view text)
{
    if (text.empty())
        return std::string();

    // The last one to four symbols form the final quad; a whole final quad
    // is kept back too, since it may hold padding.
    size_t remainder = text.size() % 4;
    size_t final_quad_start = text.size() - (remainder == 0 ? 4 : remainder);

    std::string out;
    out.reserve(text.size() / 4 * 3);
    out.resize(final_quad_start / 4 * 3);
    auto const* from = reinterpret_cast<unsigned char const*>(text.data());
    auto* to = out.data();
    for (size_t quad = 0; quad < final_quad_start; quad += 4, to += 3) {
        auto a = decode_table[from[quad]];
        auto b = decode_table[from[quad + 1]];
        auto c = decode_table[from[quad + 2]];
        auto d = decode_table[from[quad + 3]];
        // Every valid symbol is below 64, so one test finds any invalid one.
        if ((a | b | c | d) & 0xC0) {
            for (size_t i = quad; i < quad + 4; ++i) {
                if (decode_table[from[i]] == invalid)
                    return Err { invalid_symbol(i, from[i]) };
            }
        }
        std::uint32_t group = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | d;
        to[0] = static_cast<char>(group >> 16 & 0xFF);
        to[1] = static_cast<char>(group >> 8 & 0xFF);
        to[2] = static_cast<char>(group & 0xFF);
    }

    std::array<std::uint8_t, 4> values {};
    size_t symbols = 0;
    size_t padding_count = 0;
    size_t first_padding = 0;
    unsigned char last_symbol = 0;
    for (size_t i = final_quad_start; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == padding) {
            // Padding may only follow the second or third symbol of a quad.
            if (i - final_quad_start < 2)
                return Err { invalid_symbol(i, byte) };
            if (padding_count == 0)
                first_padding = i;
            ++padding_count;
            continue;
        }
        // A symbol after padding: the padding was in the wrong place.
        if (padding_count > 0)
            return Err { invalid_symbol(first_padding, padding) };
        auto value = decode_table[byte];
        if (value == invalid)
            return Err { invalid_symbol(i, byte) };
        values[symbols++] = value;
        last_symbol = byte;
    }
    // One symbol alone carries only six bits, less than one byte.
    if (symbols < 2)
        return Err { "Invalid input length: " + std::to_string(final_quad_start + symbols) };
    if ((symbols + padding_count) % 4 != 0)
        return Err { std::string("Invalid padding") };

    size_t byte_count = symbols * 6 / 8;
    std::uint32_t group = std::uint32_t(values[0]) << 26 | std::uint32_t(values[1]) << 20 | std::uint32_t(values[2]) << 14 | std::uint32_t(values[3]) << 8;
    // The bits of the last symbol beyond the final byte must be zero, so
    // that every byte string has exactly one encoding.
    std::uint32_t unused_bits = ~std::uint32_t(0) >> (byte_count * 8);
    if (group & unused_bits)
        return Err { symbol_message("Invalid last symbol", final_quad_start + symbols - 1, last_symbol) };
    for (size_t i = 0; i < byte_count; ++i)
        out += static_cast<char>(group >> (24 - 8 * i) & 0xFF);
    return out;
}

}
