#include "host/desktop/window_icon.h"

#include <gtest/gtest.h>

namespace korvane::host::desktop {
namespace {

TEST(AppContext, refers_to_a_compiled_in_icon_of_32_by_32_rgba_pixels)
{
    auto first = default_window_icon();
    auto second = default_window_icon();
    EXPECT_EQ(first.width, 32u);
    EXPECT_EQ(first.height, 32u);
    EXPECT_EQ(first.rgba.size(), 4096u);
    // The same bytes each time: nothing is copied.
    EXPECT_EQ(first.rgba.data(), second.rgba.data());
    // Transparent corners, an opaque middle.
    EXPECT_EQ(first.rgba[3], 0);
    EXPECT_EQ(first.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

}
}
