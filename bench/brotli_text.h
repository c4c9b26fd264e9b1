#pragma once

// The bench programs serve pages of their own from an asset table, which
// holds brotli streams as the build step writes them.

#include <brotli/encode.h>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane::bench {

inline std::vector<std::uint8_t> brotli(std::string_view text)
{
    std::vector<std::uint8_t> encoded(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    size_t size = encoded.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, encoded.data());
    encoded.resize(size);
    return encoded;
}

}
