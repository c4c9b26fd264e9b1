/*
 * Checks that TileGrid, given a whole-page cairo render node through update(), splits it into tile
 * nodes that together redraw the picture exactly. A later update must replace the node of only the
 * tile whose pixels changed. Pictures come from a pattern that varies with position, are wrapped
 * in a cairo node by picture_of, and are read back by drawing every tile node into one image
 * surface. Tile identity is compared through raw node pointers gathered in row-major order, so an
 * unchanged tile must keep the very same GskRenderNode. A change of size must renew every node.
 */
#include "host/desktop/tile_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::host::desktop {
namespace {

// Not a multiple of the tile size either way, and the last column's lines
// end in a part of eight bytes and a single pixel.
constexpr int width = 3 * tile_size + 11;
// With these sizes the grid needs 4 columns (three whole ones and one of 11 pixels) and 3 rows
// (two whole ones and one of 22), which the first test asserts.
constexpr int height = 2 * tile_size + 22;

// Row-major ARGB32 pixels in the layout cairo expects: one uint32 per pixel and a stride of width
// * 4 bytes.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    // No bounds check: callers keep x in [0, width) and y in [0, height).
    std::uint32_t& at(int x, int y) { return argb[std::size_t(y) * width + x]; }
};

// Alpha is always 0xFF, so the premultiplied ARGB32 values come back unchanged after cairo paints
// them and reads them back. The other bits depend on x and y, so neighbouring pixels and lines
// differ.
Pixels pattern(int w = width, int h = height)
{
    Pixels pixels { w, h, std::vector<std::uint32_t>(std::size_t(w) * h) };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixels.at(x, y) = 0xFF000000u | std::uint32_t(x * 7 + y * 13) << 8 | std::uint32_t(x ^ y);
    }
    return pixels;
}

// Drops the one reference a GSK constructor returns, so a NodePtr owns exactly that reference.
struct NodeDeleter {
    void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
};
using NodePtr = std::unique_ptr<GskRenderNode, NodeDeleter>;

// A picture as the web view hands it over: a cairo node over the whole area
// that paints an image of the page.
NodePtr picture_of(Pixels& pixels)
{
    // The image surface borrows the vector's memory, which is why pixels is taken by non-const
    // reference and must outlive this call.
    auto* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.argb.data()),
        CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.width * 4);
    graphene_rect_t bounds;
    graphene_rect_init(&bounds, 0, 0, float(pixels.width), float(pixels.height));
    NodePtr node(gsk_cairo_node_new(&bounds));
    auto* cr = gsk_cairo_node_get_draw_context(node.get());
    cairo_set_source_surface(cr, image, 0, 0);
    // SOURCE replaces the node surface's pixels with the image's instead of compositing over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // What was painted stays on the node's own surface, so the borrowing image surface can go once
    // the context is destroyed.
    cairo_surface_destroy(image);
    return node;
}

// What GTK would show: every tile's node drawn in place.
Pixels shown(TileGrid const& grid, int w = width, int h = height)
{
    // Starts zeroed, so any area no tile covers stays transparent black and cannot match the
    // pattern's opaque pixels.
    Pixels out { w, h, std::vector<std::uint32_t>(std::size_t(w) * h) };
    auto* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.argb.data()),
        CAIRO_FORMAT_ARGB32, w, h, w * 4);
    auto* cr = cairo_create(surface);
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column)
            gsk_render_node_draw(grid.tile_node(column, row), cr);
    }
    cairo_destroy(cr);
    // Flushing before the surface is destroyed makes cairo's drawing visible in out.argb, which
    // outlives the surface.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return out;
}

// Row-major order, matching the index row * columns + column that the change test computes.
std::vector<GskRenderNode*> nodes_of(TileGrid const& grid)
{
    std::vector<GskRenderNode*> nodes;
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column)
            nodes.push_back(grid.tile_node(column, row));
    }
    return nodes;
}

class TileGridTest : public testing::Test {
protected:
    // Makes sure the cairo node's GType is registered before any test creates one.
    static void SetUpTestSuite() { g_type_ensure(GSK_TYPE_CAIRO_NODE); }
};

TEST_F(TileGridTest, shows_the_picture_it_was_given_in_tiles_that_cover_it)
{
    auto pixels = pattern();
    TileGrid grid;
    grid.update(picture_of(pixels).get(), width, height);
    ASSERT_EQ(grid.columns(), 4);
    ASSERT_EQ(grid.rows(), 3);
    EXPECT_EQ(shown(grid).argb, pixels.argb);
}

TEST_F(TileGridTest, keeps_every_node_while_the_pixels_stay_the_same)
{
    auto pixels = pattern();
    TileGrid grid;
    grid.update(picture_of(pixels).get(), width, height);
    auto const before = nodes_of(grid);
    // A new picture with the same pixels, as a caret's blink back gives.
    grid.update(picture_of(pixels).get(), width, height);
    // Pointer equality: the same pixels must give back the very nodes of the first update, not
    // equal copies.
    EXPECT_EQ(nodes_of(grid), before);
    // Also once the band has been let go at rest.
    grid.release_band();
    grid.update(picture_of(pixels).get(), width, height);
    EXPECT_EQ(nodes_of(grid), before);
}

// One row of the change test. The pixel at (x, y) is altered, or swapped with (swap_x, swap_y)
// when swap_x is not negative.
struct Change {
    char const* what;
    int x, y;
    // A second pixel: the two are swapped rather than one being changed.
    int swap_x = -1, swap_y = -1;
};

// gtest prints the parameter through this, so failures show the case's name instead of raw bytes.
void PrintTo(Change const& change, std::ostream* out)
{
    *out << change.what;
}

class TileGridChangeTest : public TileGridTest, public testing::WithParamInterface<Change> { };

TEST_P(TileGridChangeTest, renews_the_tile_the_change_falls_in_and_only_it)
{
    auto const change = GetParam();
    auto pixels = pattern();
    TileGrid grid;
    grid.update(picture_of(pixels).get(), width, height);
    auto const before = nodes_of(grid);

    // A swap keeps the same pixel values in another order, and the tile must still be renewed.
    // Without a swap, the lowest bit of the pixel flips.
    if (change.swap_x >= 0)
        std::swap(pixels.at(change.x, change.y), pixels.at(change.swap_x, change.swap_y));
    else
        pixels.at(change.x, change.y) ^= 0x00000001u;
    grid.update(picture_of(pixels).get(), width, height);

    auto const after = nodes_of(grid);
    // Only the tile of (x, y) is expected to change, so both pixels of a swap must lie in it. For
    // last_pixel_of_the_picture, (3 * tile_size + 10, 2 * tile_size + 21) gives row 2, column 3,
    // tile 2 * 4 + 3 = 11.
    auto const changed = std::size_t(change.y / tile_size) * grid.columns() + change.x / tile_size;
    for (std::size_t tile = 0; tile < after.size(); ++tile) {
        if (tile == changed)
            EXPECT_NE(after[tile], before[tile]) << "tile " << tile;
        else
            EXPECT_EQ(after[tile], before[tile]) << "tile " << tile;
    }
    // Beyond node identity, the renewed tile must show the changed pixels.
    EXPECT_EQ(shown(grid).argb, pixels.argb);
}

// The last argument names each instance after its what field.
INSTANTIATE_TEST_SUITE_P(Changes, TileGridChangeTest,
    testing::Values(
        Change { "first_pixel", 0, 0 },
        Change { "last_pixel_of_the_first_tile", tile_size - 1, tile_size - 1 },
        Change { "first_line_of_the_second_row", 70, tile_size },
        Change { "interior_tile", 100, 90 },
        Change { "last_column_in_whole_blocks", 3 * tile_size + 3, 5 },
        Change { "last_column_in_its_part_of_eight_bytes", 3 * tile_size + 9, 40 },
        Change { "last_pixel_of_the_picture", width - 1, height - 1 },
        Change { "two_pixels_swapped_in_a_line", 10, 20, 11, 20 },
        Change { "two_lines_swapped", 10, 20, 10, 21 }),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(TileGridTest, starts_over_when_the_picture_changes_size)
{
    auto pixels = pattern();
    TileGrid grid;
    grid.update(picture_of(pixels).get(), width, height);
    auto const before = nodes_of(grid);

    // One tile_size wider: 4 * tile_size + 11 pixels take 5 columns.
    auto larger = pattern(width + tile_size, height);
    grid.update(picture_of(larger).get(), larger.width, larger.height);
    EXPECT_EQ(grid.columns(), 5);
    for (auto* node : nodes_of(grid)) {
        EXPECT_NE(node, nullptr);
        // No node from the old grid may be reused after the size changes.
        EXPECT_EQ(std::count(before.begin(), before.end(), node), 0);
    }
    EXPECT_EQ(shown(grid, larger.width, larger.height).argb, larger.argb);
}

}
}
