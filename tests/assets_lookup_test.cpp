/*
 * Tests how a request target becomes an asset from a brotli-compressed table, and the response
 * built around it. The Lookup fixture compresses its own small set of entries into an AssetTable,
 * and serve_asset is checked on each of them. Each response is checked for body, media type,
 * Content-Type header and Content-Security-Policy header. The helpers requested_path, asset_key
 * and media_type_for are then checked alone. Last, the table embedded in the program must decode
 * entry by entry and give one script hash per .js entry, in key order.
 */
#include "config/asset_table.h"
#include "host/asset_serving.h"

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Sizes the buffer from the encoder's worst-case bound plus slack. BrotliEncoderCompress then
// overwrites `size` with the bytes actually written, and the buffer is trimmed to that. A failed
// compression shows up as a test failure, not an exception.
Bytes compress(std::string_view text)
{
    size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    Bytes out(size);
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<uint8_t const*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

constexpr std::string_view page = "<!doctype html><html><body>page</body></html>";
using namespace std::string_view_literals;
constexpr std::string_view png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv;
constexpr std::string_view webp = "RIFF\x10\0\0\0WEBPVP8L"sv;
// The header of a WebAssembly module, as the scan worker's parser modules begin.
constexpr std::string_view wasm = "\0asm\1\0\0\0\1\5\1\x60\0\0"sv;

// A small table of the shapes the real front end has, stored as the build stores them.
class Lookup : public ::testing::Test {
protected:
    // Entries go in in this order. "/broken.js" must stay the last add, because only the back
    // entry has its bytes swapped for m_garbage below.
    Lookup()
    {
        add("/index.html", page);
        add("/assets/index-AbC.js", "export const a = 1;");
        add("/assets/index-AbC.css", "body{margin:0}");
        add("/favicon.png", png);
        add("/splash-korvane.webp", webp);
        // Its content looks like a PNG; the extension still decides.
        add("/splash-sun.svg", png);
        add("/my file.txt", "spaced");
        add("/docs.html", "<html>docs</html>");
        add("/guide/index.html", "<html>guide</html>");
        add("/data.json", "{\"a\":1}");
        add("/script-worker/scriptWorker-AbC.js", "onmessage = null;");
        add("/assets/tree-sitter-python-AbC.wasm", wasm);
        add("/broken.js", "");
        // Each description entry pairs a key with its compressed bytes, in the order of m_stored.
        config::AssetTableDescription description;
        for (auto const& [key, stored] : m_stored)
            description.entries.push_back({ key, stored });
        // Not a brotli stream.
        description.entries.back().stored = std::span<std::uint8_t const>(m_garbage);
        // The table is built once per test, after the swap, so exactly one entry holds bytes that
        // do not decode.
        m_table = std::make_unique<config::AssetTable>(std::move(description));
    }

    // Stores the compressed form under the key, the way the build stores front-end files.
    void add(std::string key, std::string_view content) { m_stored.emplace_back(std::move(key), compress(content)); }

    std::vector<std::pair<std::string, Bytes>> m_stored;
    // Bytes that are not a brotli stream, so decoding the "/broken.js" entry fails.
    Bytes m_garbage = bytes_of("\xff\xff\xff\xff not brotli");
    std::unique_ptr<config::AssetTable> m_table;
};

// Every row expects status 200: an unknown or undecodable path is answered by the page, not by an
// error. None of these paths may carry a Content-Security-Policy header.
TEST_F(Lookup, answers_each_request_path_with_the_entry_and_type_the_rule_gives)
{
    struct Case {
        char const* target;
        std::string_view body;
        char const* type;
    };
    // "/" and "" both resolve to "/index.html". A trailing slash, a doubled slash, a "." segment
    // and a backslash all normalise to the same key as the plain path. "%20" is decoded to a blank
    // before lookup.
    Case const cases[] = {
        { "/", page, "text/html" },
        { "", page, "text/html" },
        { "/index.html", page, "text/html" },
        // The workspace query takes no part in choosing the asset.
        { "/?workspaceId=abc", page, "text/html" },
        { "/index.html?workspaceId=abc#top", page, "text/html" },
        { "/assets/index-AbC.js", "export const a = 1;", "text/javascript" },
        { "/assets/index-AbC.css", "body{margin:0}", "text/css" },
        { "/assets/index-AbC.css/", "body{margin:0}", "text/css" },
        { "/assets//./index-AbC.css", "body{margin:0}", "text/css" },
        { "/assets\\index-AbC.css", "body{margin:0}", "text/css" },
        { "/favicon.png", png, "image/png" },
        { "/splash-korvane.webp", webp, "image/webp" },
        { "/splash-sun.svg", png, "image/svg+xml" },
        { "/my%20file.txt", "spaced", "text/plain" },
        { "/data.json", "{\"a\":1}", "application/json" },
        // WebAssembly compiles from a stream only when typed so.
        { "/assets/tree-sitter-python-AbC.wasm", wasm, "application/wasm" },
        // ".html" and "/index.html" are tried after the plain key.
        { "/docs", "<html>docs</html>", "text/html" },
        { "/guide", "<html>guide</html>", "text/html" },
        { "/guide/", "<html>guide</html>", "text/html" },
        // Unknown paths fall back to the page, typed by its content.
        { "/no/such/thing", page, "text/html" },
        { "/missing.css", page, "text/html" },
        // ".." stays in the key, matches nothing, and the page answers.
        { "/../index.html", page, "text/html" },
        { "/assets/../favicon.png", page, "text/html" },
        // A stream that does not decode counts as missing.
        { "/broken.js", page, "text/html" },
    };
    for (auto const& row : cases) {
        auto answer = host::serve_asset(*m_table, row.target);
        EXPECT_EQ(answer.status, 200) << row.target;
        EXPECT_EQ(answer.body, bytes_of(row.body)) << row.target;
        EXPECT_EQ(answer.media_type, row.type) << row.target;
        // The Content-Type header must appear as this exact name and value pair, not only as the
        // media_type field.
        EXPECT_TRUE(std::find(answer.headers.begin(), answer.headers.end(), std::pair<std::string, std::string>("Content-Type", row.type)) != answer.headers.end()) << row.target;
        for (auto const& [name, value] : answer.headers)
            EXPECT_NE(name, "Content-Security-Policy");
    }
}

TEST_F(Lookup, serves_only_the_script_worker_with_its_own_policy)
{
    // Collects every Content-Security-Policy value, so a duplicated header would also fail the
    // single-element comparison below.
    auto policy = [](host::AssetResponse const& answer) {
        std::vector<std::string> found;
        for (auto const& [name, value] : answer.headers)
            if (name == "Content-Security-Policy")
                found.push_back(value);
        return found;
    };
    // Only the worker path gets a policy. It allows scripts from the page's own origin and
    // WebAssembly compilation, and network connections only over http and https.
    auto worker = host::serve_asset(*m_table, "/script-worker/scriptWorker-AbC.js");
    EXPECT_EQ(worker.media_type, "text/javascript");
    EXPECT_EQ(policy(worker), std::vector<std::string> { "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src http: https:" });
    // A path in the folder that names no file is answered by the page, which keeps no policy.
    auto missing = host::serve_asset(*m_table, "/script-worker/other.js");
    EXPECT_EQ(missing.body, bytes_of(page));
    EXPECT_TRUE(policy(missing).empty());
}

// requested_path drops the leading and trailing slash and decodes percent escapes. A lone "%FF" is
// not valid UTF-8, so it becomes U+FFFD, whose UTF-8 form is EF BF BD. "%zz" is no escape and
// stays literal.
TEST(AssetPaths, decode_percent_escapes_and_replace_invalid_utf8)
{
    EXPECT_EQ(host::requested_path("/a%20b/"), "a b");
    EXPECT_EQ(host::requested_path("/%C3%A9t%C3%A9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(host::requested_path("/%FFx"), "\xEF\xBF\xBDx");
    EXPECT_EQ(host::requested_path("/%zz"), "%zz");
    // asset_key prefixes "/" and turns the backslash into a slash. It drops the "." and empty
    // segments but keeps "..", so "a/./b//..\\c" becomes "/a/b/../c".
    EXPECT_EQ(host::asset_key("a/./b//..\\c"), "/a/b/../c");
}

// The extension match is case-sensitive, so "a.JS" falls to the default. An unlisted extension and
// a missing extension both give text/html. Content is passed empty, so only the path decides.
TEST(AssetPaths, extension_rule_maps_the_listed_types_and_defaults_to_html)
{
    struct Case {
        char const* path;
        char const* type;
    };
    Case const cases[] = {
        { "a.less", "text/css" }, { "a.csv", "text/csv" }, { "a.ico", "image/vnd.microsoft.icon" },
        { "a.mjs", "text/javascript" }, { "a.jsonld", "application/ld+json" }, { "a.rtf", "application/rtf" },
        { "a.bin", "application/octet-stream" }, { "a.woff3", "text/html" }, { "noextension", "text/html" },
        { "a.JS", "text/html" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(host::media_type_for(row.path, {}), row.type) << row.path;
}

// Builds a Content-Security-Policy hash source. The SHA-256 digest is 32 bytes, `length` is in/out
// and holds the bytes written, and their base64 form is wrapped as 'sha256-…'. Both the checksum
// and the encoded string are freed before returning.
std::string sha256_source(Bytes const& content)
{
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, content.data(), content.size());
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, length);
    std::string result = "'sha256-" + std::string(encoded) + "'";
    g_free(encoded);
    return result;
}

// Works on the table the program actually embeds, rather than the fixture's.
TEST(EmbeddedAssets, every_entry_decodes_and_each_script_has_its_hash_in_key_order)
{
    config::AssetTable table(config::embedded_asset_description());
    ASSERT_TRUE(table.get("/index.html").has_value());
    std::vector<std::string> expected;
    // Every entry must decode. Hashes are collected for keys ending in ".js", in the order
    // entries() lists them, which is the order script_hashes must match.
    for (auto const& entry : table.entries()) {
        auto content = table.get(entry.key);
        ASSERT_TRUE(content.has_value()) << entry.key;
        if (entry.key.ends_with(".js"))
            expected.push_back(sha256_source(*content));
    }
    auto hashes = table.script_hashes("/index.html");
    EXPECT_EQ(hashes, expected);
    // 32 digest bytes make 44 base64 characters; add 7 for "sha256-" and 2 quotes and each hash is
    // 53 characters long.
    for (auto const& hash : hashes)
        EXPECT_EQ(hash.size(), 53u);
}

}
}
