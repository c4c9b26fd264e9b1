#pragma once

#include "host/desktop/webkit.h"

#include <memory>
#include <vector>

namespace korvane::host::desktop {

// 64 device pixels square: a caret or a typed letter dirties one or two
// tiles, and a 1400×900 window has about 330, few enough for GTK's
// comparison of the frame's nodes.
inline constexpr int tile_size = 64;

// A picture cut into tiles. Each tile is handed to GTK as the same render
// node while its pixels do not change: GTK sees an unchanged node and leaves
// its area alone, and what it does redraw it paints from the tiles' pixels,
// clipped to the damage.
class TileGrid {
public:
    // Takes a new picture of `width` × `height` device pixels.
    void update(GskRenderNode* picture, int width, int height);
    void append_to(GtkSnapshot* snapshot) const;

    // The tiles stay (they are what GTK shows); the band a recording is
    // played into is only needed while frames come.
    void release_band();

    // The node that stands for the tile at `column`, `row`; null before the
    // first picture.
    GskRenderNode* tile_node(int column, int row) const;
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

private:
    struct CairoSurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
    struct RenderNodeDeleter {
        void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
    };
    using RenderNodePtr = std::unique_ptr<GskRenderNode, RenderNodeDeleter>;

    struct Tile {
        // The pixels shown, compared with each new picture's, and the node
        // that paints them, which GTK is handed.
        SurfacePtr pixels;
        RenderNodePtr node;
    };

    struct Lines {
        unsigned char const* first = nullptr;
        std::size_t stride = 0;
    };

    void renew_row_if_changed(int row, Lines band);
    void renew_if_changed(Tile& tile, Lines band, int x, int y);

    SurfacePtr m_band;
    int m_width = 0;
    int m_height = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Tile> m_tiles;
};

}
