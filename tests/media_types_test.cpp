/*
 * Checks the extension-to-media-type lookup: listed extensions map to their registered type, and
 * case is folded for ASCII letters only. Empty, unknown, dotted, padded or non-ASCII extensions
 * yield no type.
 */
#include "support/media_types/media_types.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

using korvane::media_types::for_extension;

TEST(MediaTypes, CommonExtensionsMapToTheirRegisteredTypes)
{
    struct Case {
        std::string_view extension;
        std::string_view media_type;
    };
    Case const cases[] = {
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "svg", "image/svg+xml" },
        { "webp", "image/webp" },
        { "json", "application/json" },
        { "txt", "text/plain" },
        { "html", "text/html" },
        { "css", "text/css" },
        { "js", "text/javascript" },
        { "xml", "application/xml" },
        { "csv", "text/csv" },
        { "pdf", "application/pdf" },
        { "zip", "application/zip" },
        { "gz", "application/gzip" },
        { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "mp3", "audio/mpeg" },
        { "mp4", "video/mp4" },
        { "woff2", "font/woff2" },
        { "wasm", "application/wasm" },
    };
    // Streaming the extension names the failing row.
    for (auto const& row : cases)
        EXPECT_EQ(for_extension(row.extension), row.media_type) << row.extension;
}

TEST(MediaTypes, LookupIgnoresAsciiCase)
{
    EXPECT_EQ(for_extension("PNG"), "image/png");
    EXPECT_EQ(for_extension("JpEg"), "image/jpeg");
}

TEST(MediaTypes, UnknownOrOddExtensionsHaveNoType)
{
    // A leading dot or trailing space is not trimmed, and non-ASCII bytes are neither folded nor
    // matched, so each of these returns nullopt.
    for (std::string_view extension : { "", "unknownext", ".png", "png ", "p\xC3\xA9g", "PN\xC4\xB0" })
        EXPECT_EQ(for_extension(extension), std::nullopt) << extension;
}
