/*
 * Checks what build_app_context gives from empty input: the fixed identity, the single main
 * window, the service settings, and the package version. It also checks how a default WindowConfig
 * differs from that window, and which texts SemanticVersion::parse accepts and refuses.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

namespace korvane::config {
namespace {

TEST(AppContext, carries_the_identity_main_window_and_service_settings)
{
    // Called with an empty argument, the context comes from built-in settings alone.
    auto built = build_app_context({});
    ASSERT_TRUE(built.is_ok()) << built.error();
    auto const& context = built.value();
    EXPECT_EQ(context.config.product_name, "Korvane");
    EXPECT_EQ(context.config.version, "0.1.1");
    EXPECT_EQ(context.config.identifier, "com.korvane.app");
    EXPECT_FALSE(context.config.content_security_policy.has_value());
    EXPECT_EQ(context.config.frontend_folder, "../dist");
    EXPECT_EQ(context.config.bundle_icons.size(), 5u);
    ASSERT_EQ(context.config.service_config.size(), 1u);
    // Only the "fs" service has settings, and they hold a single key.
    EXPECT_EQ(context.config.service_config.at("fs"), (json::Json { { "requireLiteralLeadingDot", false } }));

    ASSERT_EQ(context.config.windows.size(), 1u);
    auto const& window = context.config.windows[0];
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Korvane");
    EXPECT_EQ(window.width, 1400);
    EXPECT_EQ(window.height, 900);
    EXPECT_EQ(window.min_width, 900);
    EXPECT_EQ(window.min_height, 600);
    // Minimum sizes are set and no maximum is, so the window can grow freely.
    EXPECT_FALSE(window.max_width.has_value());
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.decorations);
    // devtools is optional. Comparing with false checks that it holds a value and that the value
    // is false, unlike the unset default below.
    EXPECT_EQ(window.devtools, false);
    EXPECT_FALSE(window.zoom_hotkeys_enabled);
    EXPECT_TRUE(window.resizable);
    EXPECT_TRUE(window.focus);
    EXPECT_FALSE(window.center);
    EXPECT_TRUE(window.drag_drop_enabled);
    EXPECT_FALSE(window.incognito);
    EXPECT_TRUE(window.shadow);
    EXPECT_FALSE(window.use_https_scheme);

    // Against a window whose settings leave every key out, the main window
    // differs in exactly these.
    WindowConfig defaults;
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.height, 600);
    EXPECT_TRUE(defaults.visible);
    EXPECT_TRUE(defaults.decorations);
    EXPECT_FALSE(defaults.devtools.has_value());
    EXPECT_FALSE(defaults.min_width.has_value());

    EXPECT_EQ(context.package.name, "Korvane");
    EXPECT_EQ(context.package.short_name, "korvane");
    // The package version is "0.1.1" split into numeric parts.
    EXPECT_EQ(context.package.version.major, 0u);
    EXPECT_EQ(context.package.version.minor, 1u);
    EXPECT_EQ(context.package.version.patch, 1u);
    ASSERT_NE(context.assets, nullptr);
}

TEST(SemanticVersion, parses_valid_texts_and_refuses_the_rest)
{
    struct Case {
        char const* text;
        bool valid;
    };
    // Exactly three numeric parts are required, with no leading zero. A pre-release after "-" may
    // not be empty, and a numeric identifier in it may not start with 0. Build metadata after "+"
    // is allowed.
    Case const cases[] = {
        { "0.1.1", true },
        { "10.20.30", true },
        { "1.0.0-alpha.1+build.5", true },
        { "1.0", false },
        { "01.1.1", false },
        { "1.1.1.1", false },
        { "1.a.1", false },
        { "1.0.0-", false },
        { "1.0.0-01", false },
        { "", false },
    };
    for (auto const& row : cases)
        EXPECT_EQ(SemanticVersion::parse(row.text).is_ok(), row.valid) << row.text;
}

}
}
