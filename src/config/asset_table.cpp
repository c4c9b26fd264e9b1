/*
 * Serves the embedded front end. The constructor sorts the entries by key, get finds an entry by
 * binary search and decodes its brotli stream into a new buffer, and script_hashes appends a
 * page's own hashes to the shared ones. Decoding copies the stored bytes piece by piece into a
 * small input buffer and appends each output chunk to the result.
 */
#include "config/asset_table.h"

#include <algorithm>
#include <brotli/decode.h>
#include <memory>

namespace korvane::config {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Streams through small fixed buffers so a large bundle never needs a second
// full-size copy while it is decoded.
std::optional<std::vector<std::uint8_t>> decode(std::span<std::uint8_t const> stored)
{
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state)
        return {};
    constexpr size_t buffer_size = 4096;
    std::uint8_t input[buffer_size];
    std::uint8_t output[buffer_size];
    std::vector<std::uint8_t> decoded;
    // This is only a starting capacity; the vector grows as chunks arrive.
    decoded.reserve(stored.size());

    size_t offset = 0;
    size_t available_in = 0;
    std::uint8_t const* next_in = input;
    while (true) {
        // The buffer is refilled only once the decoder has taken all the input it was given, so no
        // unread byte is overwritten.
        if (available_in == 0 && offset < stored.size()) {
            available_in = std::min(buffer_size, stored.size() - offset);
            std::copy_n(stored.data() + offset, available_in, input);
            offset += available_in;
            next_in = input;
        }
        size_t available_out = buffer_size;
        std::uint8_t* next_out = output;
        auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Output is appended on every pass, whatever the result, because the decoder may write
        // some bytes before asking for more input or output.
        decoded.insert(decoded.end(), output, next_out);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Trailing bytes after the stream mean it was not what the build wrote.
            if (available_in != 0 || offset != stored.size())
                return {};
            return decoded;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // Asking for input after every stored byte was fed means the stream was cut short.
            if (offset == stored.size())
                return {};
            break;
        case BROTLI_DECODER_RESULT_ERROR:
            return {};
        }
    }
}

}

AssetTable::AssetTable(AssetTableDescription description)
    : m_description(std::move(description))
{
    // Sorting here keeps the lower_bound in get correct even when the description is not in key
    // order.
    std::sort(m_description.entries.begin(), m_description.entries.end(),
        [](EmbeddedAsset const& a, EmbeddedAsset const& b) { return a.key < b.key; });
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const
{
    auto const& entries = m_description.entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), key,
        [](EmbeddedAsset const& entry, std::string_view wanted) { return entry.key < wanted; });
    // lower_bound returns the first key not less than the wanted one, so only an exact match
    // counts.
    if (found == entries.end() || found->key != key)
        return {};
    return decode(found->stored);
}

std::vector<std::string> AssetTable::script_hashes(std::string_view page_key) const
{
    auto hashes = m_description.script_hashes;
    if (auto page = m_description.page_script_hashes.find(page_key); page != m_description.page_script_hashes.end())
        hashes.insert(hashes.end(), page->second.begin(), page->second.end());
    return hashes;
}

}
