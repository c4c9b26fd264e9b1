#pragma once

#include <cstdint>
#include <span>

namespace korvane::host::desktop {

// 32 rows of 32 RGBA pixels, top row first. The bytes stay where they are
// compiled in; the icon only refers to them.
struct WindowIcon {
    std::span<std::uint8_t const> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The icon every window of the desktop host shows.
WindowIcon default_window_icon();

}
