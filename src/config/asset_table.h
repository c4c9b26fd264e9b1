#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

// One embedded file as the build step wrote it: its key ("/" + path below
// the front-end folder) and its brotli stream, which lives in the program image.
struct EmbeddedAsset {
    std::string_view key;
    std::span<std::uint8_t const> stored;
};

// What the build step generates: every file in key order, and one script hash
// per ".js" entry in that order ("'sha256-" + base64 of the digest + "'").
struct AssetTableDescription {
    std::vector<EmbeddedAsset> entries;
    std::vector<std::string> script_hashes;
    // Hash sources of a page's inline scripts, by page key; our page has none.
    std::map<std::string, std::vector<std::string>, std::less<>> page_script_hashes;
};

// The embedded front end. Read-only after it is made; every `get` decodes
// into a buffer of its own, so lookups from several threads need no lock.
class AssetTable {
public:
    explicit AssetTable(AssetTableDescription description);

    // Called once when the host starts; nothing needs preparing.
    void set_up() { }

    // The decoded bytes of the entry with exactly this key; nothing when no
    // entry has the key or its stream does not decode.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

    // Every key with its stored (compressed) bytes, in key order.
    std::vector<EmbeddedAsset> const& entries() const { return m_description.entries; }

    // The script hashes, then the inline-script hashes of this page if any.
    std::vector<std::string> script_hashes(std::string_view page_key) const;

private:
    AssetTableDescription m_description;
};

// The table the build step generated from the front-end build (linked from
// korvane_embedded_assets).
AssetTableDescription embedded_asset_description();

}
