/*
 * Builds the application context from constants in the program: a host configuration with one main
 * window, package details whose version is parsed from the configured version text, the permission
 * table, and the embedded asset table. Version parsing splits off build metadata at the first '+',
 * then the pre-release at the first '-', then reads three dot-separated numbers, checking each
 * part before keeping it. Any failure, including a development server URL that is not a valid URI,
 * ends building with an error.
 */
#include "config/app_context.h"

#include <charconv>
#include <glib.h>

namespace korvane::config {

namespace {

// Example: "0" reads as 0, while "07", "" and "12a" fail; from_chars also fails on values beyond
// uint64_t.
Result<std::uint64_t> read_version_number(std::string_view text)
{
    // No leading zeros, digits only.
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return Err { "invalid version number \"" + std::string(text) + "\"" };
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return Err { "invalid version number \"" + std::string(text) + "\"" };
    return value;
}

// Checks dot-separated identifiers of letters, digits and hyphens; with the flag set, an all-digit
// part longer than one character may not start with 0. Example: "alpha.1" passes, while "alpha..1"
// and, with the flag, "rc.01" fail.
bool is_identifier_list(std::string_view text, bool numeric_without_leading_zero)
{
    if (text.empty())
        return false;
    size_t start = 0;
    // After the last part, start becomes size plus one and the loop ends. A trailing dot leaves
    // start equal to size, which yields an empty part and a failure.
    while (start <= text.size()) {
        auto end = text.find('.', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto part = text.substr(start, end - start);
        if (part.empty())
            return false;
        bool digits_only = true;
        for (char c : part) {
            bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!alnum)
                return false;
            digits_only = digits_only && c >= '0' && c <= '9';
        }
        if (numeric_without_leading_zero && digits_only && part.size() > 1 && part[0] == '0')
            return false;
        start = end + 1;
    }
    return true;
}

Status<> check_url(std::string const& text)
{
    g_autoptr(GError) error = nullptr;
    // GLib says why the text is not a URI; a fixed text stands in if it gives no error.
    if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, &error))
        return Err { "invalid development server URL " + text + ": " + std::string(error ? error->message : "unknown error") };
    return Empty {};
}

}

Result<SemanticVersion> SemanticVersion::parse(std::string_view text)
{
    SemanticVersion version;
    auto core = text;
    // Build metadata is cut off first, so a '-' inside it is not taken for the pre-release.
    // Example: "1.0.0-rc.1+b-7" gives build "b-7", pre-release "rc.1" and core "1.0.0".
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        if (!is_identifier_list(version.build, false))
            return Err { "invalid build metadata in version \"" + std::string(text) + "\"" };
        core = core.substr(0, plus);
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        if (!is_identifier_list(version.pre_release, true))
            return Err { "invalid pre-release in version \"" + std::string(text) + "\"" };
        core = core.substr(0, dash);
    }
    auto first = core.find('.');
    auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return Err { "version \"" + std::string(text) + "\" is not major.minor.patch" };
    version.major = TRY(read_version_number(core.substr(0, first)));
    version.minor = TRY(read_version_number(core.substr(first + 1, second - first - 1)));
    version.patch = TRY(read_version_number(core.substr(second + 1)));
    return version;
}

WindowConfig main_window_config()
{
    WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Korvane";
    window.width = 1400;
    window.height = 900;
    window.min_width = 900;
    window.min_height = 600;
    // Hidden until the page's script shows it, and framed by the page's own title bar.
    window.visible = false;
    window.decorations = false;
    window.devtools = false;
    return window;
}

Result<AppContext> build_app_context(AssetTableDescription assets)
{
    AppContext context;
    auto& config = context.config;
    config.product_name = "Korvane";
    config.version = "0.1.1";
    config.identifier = "com.korvane.app";
    config.windows = { main_window_config() };
    config.dev_server_url = "http://localhost:1420/";
    TRY(check_url(config.dev_server_url));
    config.frontend_folder = "../dist";
    config.bundle_icons = { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" };
    // Lets "$HOME/**" reach ".git" folders and ".gitignore" files.
    config.service_config["fs"] = json::Json { { "requireLiteralLeadingDot", false } };

    auto& package = context.package;
    package.name = "Korvane";
    package.version = TRY(SemanticVersion::parse(config.version));
    package.authors = "you";
    package.description = "A Korvane application";
    package.short_name = "korvane";

    context.permissions = build_permission_table();

    // The table takes the description over and sorts its entries by key.
    context.assets = std::make_unique<AssetTable>(std::move(assets));
    return context;
}

Result<AppContext> context_thread_body(AssetTableDescription assets)
{
    return build_app_context(std::move(assets));
}

}
