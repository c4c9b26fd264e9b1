/*
 * Answers page requests from the in-memory asset table. A request target is reduced to a decoded
 * path, normalised into a key of "/"-joined segments, and looked up as the key, key + ".html", key
 * + "/index.html" and finally "/index.html". The first hit is typed by an ".svg" suffix, then by a
 * check of its leading bytes, then by its extension, and files under the script-worker folder also
 * get a content security policy. Only when every candidate is missing does a 404 with a plain-text
 * body come back.
 */
#include "host/asset_serving.h"

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/percent_encoding.h"

#include <array>
#include <cstring>

namespace korvane::host {

namespace {

// Checks the length before memcmp, so content shorter than offset plus signature is never read
// past its end.
bool starts_with_bytes(std::span<std::uint8_t const> content, size_t offset, std::string_view signature)
{
    return content.size() >= offset + signature.size() && std::memcmp(content.data() + offset, signature.data(), signature.size()) == 0;
}

// Skips an optional three-byte prefix, then spaces, tabs, CR and LF, and compares the markers
// case-insensitively: "  <HTML>" counts as HTML.
bool starts_with_html(std::span<std::uint8_t const> content)
{
    size_t i = 0;
    if (starts_with_bytes(content, 0, "\xEF\xBB\xBF"))
        i = 3;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t' || content[i] == '\r' || content[i] == '\n'))
        ++i;
    for (std::string_view marker : { "<!doctype html", "<html" }) {
        if (content.size() < i + marker.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < marker.size() && same; ++k)
            same = text::to_ascii_lowercase(content[i + k]) == static_cast<char32_t>(marker[k]);
        if (same)
            return true;
    }
    return false;
}

// A file-signature check of the leading bytes; nothing when none is known.
std::string_view sniff(std::span<std::uint8_t const> content)
{
    using namespace std::string_view_literals;
    if (starts_with_bytes(content, 0, "\x89PNG\r\n\x1A\n"sv))
        return "image/png";
    if (starts_with_bytes(content, 0, "\xFF\xD8\xFF"sv))
        return "image/jpeg";
    if (starts_with_bytes(content, 0, "GIF87a"sv) || starts_with_bytes(content, 0, "GIF89a"sv))
        return "image/gif";
    if (starts_with_bytes(content, 0, "RIFF"sv) && starts_with_bytes(content, 8, "WEBP"sv))
        return "image/webp";
    if (starts_with_bytes(content, 0, "BM"sv) && content.size() > 14)
        return "image/bmp";
    if (starts_with_bytes(content, 0, "\0\0\1\0"sv))
        return "image/x-icon";
    // This must come before the generic check below, which looks at the same four bytes and would
    // report these files as video/mp4.
    if (starts_with_bytes(content, 4, "ftypavif"sv))
        return "image/avif";
    if (starts_with_bytes(content, 4, "ftyp"sv))
        return "video/mp4";
    if (starts_with_bytes(content, 0, "%PDF-"sv))
        return "application/pdf";
    if (starts_with_bytes(content, 0, "wOFF"sv))
        return "font/woff";
    if (starts_with_bytes(content, 0, "wOF2"sv))
        return "font/woff2";
    if (starts_with_bytes(content, 0, "\0asm"sv))
        return "application/wasm";
    if (starts_with_bytes(content, 0, "\x1F\x8B"sv))
        return "application/gzip";
    if (starts_with_bytes(content, 0, "PK\3\4"sv))
        return "application/zip";
    if (starts_with_bytes(content, 0, "OggS"sv))
        return "audio/ogg";
    if (starts_with_bytes(content, 0, "ID3"sv))
        return "audio/mpeg";
    if (starts_with_bytes(content, 0, "\x1A\x45\xDF\xA3"sv))
        return "video/webm";
    if (starts_with_html(content))
        return "text/html";
    return {};
}

// The extension is the text after the last dot and is compared case-sensitively; without a dot the
// whole path is compared. "app.min.js" gives text/javascript, while "README" and "dir.v2/file"
// match no row and fall back to text/html.
std::string_view type_for_extension(std::string_view path)
{
    auto dot = path.rfind('.');
    auto extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Row {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Row rows[] = {
        { "css", "text/css" }, { "less", "text/css" }, { "sass", "text/css" }, { "styl", "text/css" },
        { "csv", "text/csv" }, { "html", "text/html" }, { "ico", "image/vnd.microsoft.icon" },
        { "js", "text/javascript" }, { "mjs", "text/javascript" }, { "json", "application/json" },
        { "jsonld", "application/ld+json" }, { "mp4", "video/mp4" }, { "rtf", "application/rtf" },
        { "txt", "text/plain" }, { "bin", "application/octet-stream" },
    };
    for (auto const& row : rows) {
        if (row.extension == extension)
            return row.type;
    }
    return "text/html";
}

}

// Trace "/docs/a%20b/?x=1": the query is cut, giving "/docs/a%20b/"; the trailing slash goes;
// decoding gives "/docs/a b"; the leading slash goes, leaving "docs/a b". A bare "/" ends up empty
// and becomes "index.html".
std::string requested_path(std::string_view request_target)
{
    auto path = request_target.substr(0, request_target.find_first_of("?#"));
    if (path.ends_with('/'))
        path.remove_suffix(1);
    auto decoded = text::to_valid_utf8(url::percent_decode(path));
    if (decoded.starts_with('/'))
        decoded.erase(0, 1);
    if (decoded.empty())
        decoded = "index.html";
    return decoded;
}

std::string asset_key(std::string_view requested)
{
    std::string key;
    size_t start = 0;
    // The <= bound also handles the segment after the last separator; "a\\.\\b//c" becomes
    // "/a/b/c", and an empty input yields no segment and the key "/".
    while (start <= requested.size()) {
        auto end = requested.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = requested.size();
        auto segment = requested.substr(start, end - start);
        // ".." stays, so it can never climb out of the table: it matches no key.
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

// An ".svg" suffix wins regardless of content; otherwise detected bytes beat the extension.
std::string media_type_for(std::string_view requested, std::span<std::uint8_t const> content)
{
    if (requested.ends_with(".svg"))
        return "image/svg+xml";
    auto sniffed = sniff(content);
    if (!sniffed.empty() && sniffed != "text/plain")
        return std::string(sniffed);
    return std::string(type_for_extension(requested));
}

std::string_view const script_worker_policy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src http: https:";

AssetResponse serve_asset(config::AssetTable const& assets, std::string_view request_target)
{
    auto requested = requested_path(request_target);
    auto key = asset_key(requested);
    // Request "/guide" tries "/guide", "/guide.html", "/guide/index.html" and then "/index.html",
    // so an unknown path gets the index page, and a 404 comes only when that is missing too.
    std::array<std::string, 4> candidates { key, key + ".html", key + "/index.html", "/index.html" };
    for (auto const& candidate : candidates) {
        auto content = assets.get(candidate);
        if (!content)
            continue;
        AssetResponse response;
        // The type follows the requested path, not the candidate: "/guide" answered by
        // "/guide.html" has no dot, so unrecognised bytes make it text/html.
        response.media_type = media_type_for(requested, *content);
        response.headers.emplace_back("Content-Type", response.media_type);
        // User scripts run in this worker: it may fetch over http and https,
        // load only its own code, never the host's own scheme, and compile
        // WebAssembly (its script engine) but evaluate no text as code.
        if (candidate.starts_with(script_worker_prefix))
            response.headers.emplace_back("Content-Security-Policy", std::string(script_worker_policy));
        response.body = std::move(*content);
        return response;
    }
    // Reached only when all four candidates are absent from the table.
    AssetResponse missing;
    missing.status = 404;
    missing.media_type = "text/plain";
    missing.headers.emplace_back("Content-Type", missing.media_type);
    static constexpr std::string_view text = "asset not found";
    missing.body.assign(text.begin(), text.end());
    return missing;
}

}
