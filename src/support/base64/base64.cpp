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
std::string encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byte_at = [&](size_t index) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        auto group = byte_at(i) << 16 | byte_at(i + 1) << 8 | byte_at(i + 2);
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += alphabet[group >> 6 & 0x3F];
        out += alphabet[group & 0x3F];
    }
    auto rest = bytes.size() - i;
    if (rest == 1) {
        auto group = byte_at(i) << 16;
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += "==";
    } else if (rest == 2) {
        auto group = byte_at(i) << 16 | byte_at(i + 1) << 8;
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += alphabet[group >> 6 & 0x3F];
        out += padding;
    }
    return out;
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
    for (size_t quad = 0; quad < final_quad_start; quad += 4) {
        std::uint32_t group = 0;
        for (size_t i = quad; i < quad + 4; ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            auto value = decode_table[byte];
            if (value == invalid)
                return Err { invalid_symbol(i, byte) };
            group = group << 6 | value;
        }
        out += static_cast<char>(group >> 16 & 0xFF);
        out += static_cast<char>(group >> 8 & 0xFF);
        out += static_cast<char>(group & 0xFF);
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
