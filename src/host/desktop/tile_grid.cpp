#include "host/desktop/tile_grid.h"

#include <algorithm>
#include <cstring>

namespace korvane::host::desktop {

namespace {

// The web view draws its picture as one cairo node over its whole area;
// where its surface holds the pixels, they can be read as they are.
cairo_surface_t* whole_picture_of(GskRenderNode* node, int width, int height)
{
    if (gsk_render_node_get_node_type(node) != GSK_CAIRO_NODE)
        return nullptr;
    graphene_rect_t bounds;
    gsk_render_node_get_bounds(node, &bounds);
    auto* surface = gsk_cairo_node_get_surface(node);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32
        || cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height
        || bounds.origin.x != 0 || bounds.origin.y != 0 || bounds.size.width != float(width) || bounds.size.height != float(height))
        return nullptr;
    double x_offset = 0;
    double y_offset = 0;
    cairo_surface_get_device_offset(surface, &x_offset, &y_offset);
    if (x_offset != 0 || y_offset != 0)
        return nullptr;
    cairo_surface_flush(surface);
    return surface;
}

}

void TileGrid::update(GskRenderNode* picture, int width, int height)
{
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_columns = (width + tile_size - 1) / tile_size;
        m_rows = (height + tile_size - 1) / tile_size;
        m_tiles.clear();
        m_tiles.resize(std::size_t(m_columns) * m_rows);
        m_band.reset();
    }
    if (auto* whole = whole_picture_of(picture, width, height)) {
        auto const* data = cairo_image_surface_get_data(whole);
        auto const stride = std::size_t(cairo_image_surface_get_stride(whole));
        for (int row = 0; row < m_rows; ++row)
            renew_row_if_changed(row, { data + std::size_t(row) * tile_size * stride, stride });
        return;
    }
    // GTK keeps a cairo node's drawing as a recording. It is played one row
    // of tiles at a time into a band of our own, which stays in the cache
    // while it is drawn and read.
    if (!m_band)
        m_band.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, tile_size));
    for (int row = 0; row < m_rows; ++row) {
        cairo_surface_set_device_offset(m_band.get(), 0, -double(row) * tile_size);
        auto* cr = cairo_create(m_band.get());
        // On a cleared target cairo plays the recording straight into it,
        // instead of into a copy that it then blends.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        gsk_render_node_draw(picture, cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_band.get());
        renew_row_if_changed(row, { cairo_image_surface_get_data(m_band.get()), std::size_t(cairo_image_surface_get_stride(m_band.get())) });
    }
}

void TileGrid::append_to(GtkSnapshot* snapshot) const
{
    for (auto const& tile : m_tiles) {
        if (tile.node)
            gtk_snapshot_append_node(snapshot, tile.node.get());
    }
}

void TileGrid::release_band()
{
    m_band.reset();
}

GskRenderNode* TileGrid::tile_node(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return nullptr;
    return m_tiles[std::size_t(row) * m_columns + column].node.get();
}

void TileGrid::renew_row_if_changed(int row, Lines band)
{
    for (int column = 0; column < m_columns; ++column)
        renew_if_changed(m_tiles[std::size_t(row) * m_columns + column], band, column * tile_size, row * tile_size);
}

void TileGrid::renew_if_changed(Tile& tile, Lines band, int x, int y)
{
    auto const width = std::min(tile_size, m_width - x);
    auto const height = std::min(tile_size, m_height - y);
    auto const row_bytes = std::size_t(width) * 4;
    auto const* first = band.first + std::size_t(x) * 4;
    if (tile.pixels) {
        auto const* kept = cairo_image_surface_get_data(tile.pixels.get());
        auto const kept_stride = std::size_t(cairo_image_surface_get_stride(tile.pixels.get()));
        bool same = true;
        for (int line = 0; line < height && same; ++line)
            same = std::memcmp(first + line * band.stride, kept + line * kept_stride, row_bytes) == 0;
        if (same)
            return;
    }
    // A new surface rather than new pixels in the old one: the old node
    // may still be drawn from it.
    tile.pixels.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_flush(tile.pixels.get());
    auto* copy = cairo_image_surface_get_data(tile.pixels.get());
    auto const copy_stride = std::size_t(cairo_image_surface_get_stride(tile.pixels.get()));
    for (int line = 0; line < height; ++line)
        std::memcpy(copy + line * copy_stride, first + line * band.stride, row_bytes);
    cairo_surface_mark_dirty(tile.pixels.get());

    graphene_rect_t bounds;
    graphene_rect_init(&bounds, float(x), float(y), float(width), float(height));
    tile.node.reset(gsk_cairo_node_new(&bounds));
    auto* cr = gsk_cairo_node_get_draw_context(tile.node.get());
    cairo_set_source_surface(cr, tile.pixels.get(), x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
}

}
