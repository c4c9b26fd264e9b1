#include "host/desktop/window_icon.h"

#include <array>
#include <cmath>

namespace korvane::host::desktop {

namespace {

constexpr int icon_size = 32;

// Our own mark, drawn from shapes: a warm sun disc with a darker ring on a
// transparent ground, so no image file is needed in the build.
constexpr std::array<std::uint8_t, icon_size * icon_size * 4> draw_icon()
{
    std::array<std::uint8_t, icon_size * icon_size * 4> pixels {};
    for (int row = 0; row < icon_size; ++row) {
        for (int column = 0; column < icon_size; ++column) {
            // Squared distance from the centre, in quarter pixels to stay in integers.
            int dx = 2 * column + 1 - icon_size;
            int dy = 2 * row + 1 - icon_size;
            int distance = dx * dx + dy * dy;
            std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
            if (distance <= 26 * 26) {
                // Sun: orange that lightens towards the top.
                red = 255;
                green = static_cast<std::uint8_t>(120 + (icon_size - row) * 3);
                blue = 40;
                alpha = 255;
            } else if (distance <= 30 * 30) {
                red = 150;
                green = 60;
                blue = 20;
                alpha = 255;
            } else if (distance <= 31 * 31) {
                // A soft edge.
                red = 150;
                green = 60;
                blue = 20;
                alpha = 110;
            }
            auto at = (row * icon_size + column) * 4;
            pixels[at] = red;
            pixels[at + 1] = green;
            pixels[at + 2] = blue;
            pixels[at + 3] = alpha;
        }
    }
    return pixels;
}

constexpr auto icon_pixels = draw_icon();
static_assert(icon_pixels.size() == 4096);

}

WindowIcon default_window_icon()
{
    return { std::span<std::uint8_t const>(icon_pixels.data(), icon_pixels.size()), icon_size, icon_size };
}

}
