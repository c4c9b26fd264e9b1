#include "host/desktop/tiled_frame.h"


#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace korvane::host::desktop {

namespace {

// 64 device pixels square: a caret or a typed letter dirties one or two
// tiles, and a 1400×900 window has about 330, few enough for GTK's
// comparison of the frame's nodes.
constexpr int tile_size = 64;

// How long a picture of the child is kept once nothing is drawn: it serves
// the next comparison, and at rest it would be memory the page does not use.
constexpr unsigned release_after_seconds = 2;

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct RenderNodeDeleter {
    void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
};
using RenderNodePtr = std::unique_ptr<GskRenderNode, RenderNodeDeleter>;

struct Pixels {
    unsigned char const* data = nullptr;
    std::size_t stride = 0;
};

Pixels pixels_of(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    return { cairo_image_surface_get_data(surface), std::size_t(cairo_image_surface_get_stride(surface)) };
}

// The web view draws its picture as one cairo node over its whole area;
// its surface can then be read as it is, without drawing it again.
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
    return x_offset == 0 && y_offset == 0 ? surface : nullptr;
}

struct Tile {
    // The tile's pixels as last shown; compared with each new picture.
    std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> pixels;
    // What GTK is handed: a node that paints those pixels.
    RenderNodePtr node;
};

// The child's last picture, cut into tiles. Each tile is handed to GTK as
// the same render node while its pixels do not change: GTK sees an
// unchanged node and leaves its area alone, and what it does redraw it
// paints from the tiles' pixels, clipped to the damage.
class TileGrid {
public:
    void update(GskRenderNode* node, int width, int height)
    {
        if (width != m_width || height != m_height) {
            m_width = width;
            m_height = height;
            m_columns = (width + tile_size - 1) / tile_size;
            m_rows = (height + tile_size - 1) / tile_size;
            m_tiles.clear();
            m_tiles.resize(std::size_t(m_columns) * m_rows);
            m_picture.reset();
        }
        auto* source = whole_picture_of(node, width, height);
        if (!source) {
            if (!m_picture)
                m_picture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
            auto* cr = cairo_create(m_picture.get());
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            gsk_render_node_draw(node, cr);
            cairo_destroy(cr);
            source = m_picture.get();
        }
        auto const pixels = pixels_of(source);
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column)
                renew_if_changed(m_tiles[std::size_t(row) * m_columns + column], pixels, column * tile_size, row * tile_size);
        }
    }

    void append_to(GtkSnapshot* snapshot) const
    {
        for (auto const& tile : m_tiles) {
            if (tile.node)
                gtk_snapshot_append_node(snapshot, tile.node.get());
        }
    }

    // The tiles stay (they are what GTK shows); a picture of our own is only
    // needed while frames come.
    void release_picture() { m_picture.reset(); }

private:
    void renew_if_changed(Tile& tile, Pixels pixels, int x, int y)
    {
        auto const width = std::min(tile_size, m_width - x);
        auto const height = std::min(tile_size, m_height - y);
        auto const row_bytes = std::size_t(width) * 4;
        auto const* first = pixels.data + std::size_t(y) * pixels.stride + std::size_t(x) * 4;
        if (tile.pixels) {
            auto const kept = pixels_of(tile.pixels.get());
            bool same = true;
            for (int line = 0; line < height && same; ++line)
                same = std::memcmp(first + line * pixels.stride, kept.data + line * kept.stride, row_bytes) == 0;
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
            std::memcpy(copy + line * copy_stride, first + line * pixels.stride, row_bytes);
        cairo_surface_mark_dirty(tile.pixels.get());

        graphene_rect_t bounds;
        graphene_rect_init(&bounds, float(x), float(y), float(width), float(height));
        tile.node.reset(gsk_cairo_node_new(&bounds));
        auto* cr = gsk_cairo_node_get_draw_context(tile.node.get());
        cairo_set_source_surface(cr, tile.pixels.get(), x, y);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

    std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> m_picture;
    int m_width = 0;
    int m_height = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Tile> m_tiles;
};

struct FrameState {
    TileGrid grid;
    guint release_source = 0;
};

}

}

extern "C" {

#define KORVANE_TYPE_TILED_FRAME (korvane_tiled_frame_get_type())
G_DECLARE_FINAL_TYPE(KorvaneTiledFrame, korvane_tiled_frame, KORVANE, TILED_FRAME, GtkWidget)

struct _KorvaneTiledFrame {
    GtkWidget parent_instance;
    korvane::host::desktop::FrameState* state;
};

G_DEFINE_FINAL_TYPE(KorvaneTiledFrame, korvane_tiled_frame, GTK_TYPE_WIDGET)

}

namespace korvane::host::desktop {

namespace {

gboolean release_picture(gpointer data)
{
    auto* frame = static_cast<KorvaneTiledFrame*>(data);
    frame->state->release_source = 0;
    frame->state->grid.release_picture();
    return G_SOURCE_REMOVE;
}

bool draws_with_cairo(GtkWidget* widget)
{
    auto* native = gtk_widget_get_native(widget);
    auto* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    return renderer && GSK_IS_CAIRO_RENDERER(renderer);
}

void frame_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    auto* child = gtk_widget_get_first_child(widget);
    if (!child)
        return;
    // A cairo node's surface has one pixel per unit, so tiles would blur a
    // scaled window.
    if (!draws_with_cairo(widget) || gtk_widget_get_scale_factor(widget) != 1) {
        gtk_widget_snapshot_child(widget, child, snapshot);
        return;
    }
    auto* inner = gtk_snapshot_new();
    gtk_widget_snapshot_child(widget, child, inner);
    auto* node = gtk_snapshot_free_to_node(inner);
    if (!node)
        return;
    auto* frame = KORVANE_TILED_FRAME(widget);
    auto const width = gtk_widget_get_width(widget);
    auto const height = gtk_widget_get_height(widget);
    if (width <= 0 || height <= 0) {
        gsk_render_node_unref(node);
        return;
    }
    frame->state->grid.update(node, width, height);
    gsk_render_node_unref(node);
    frame->state->grid.append_to(snapshot);

    if (frame->state->release_source)
        g_source_remove(frame->state->release_source);
    frame->state->release_source = g_timeout_add_seconds(release_after_seconds, release_picture, frame);
}

void frame_dispose(GObject* object)
{
    auto* frame = KORVANE_TILED_FRAME(object);
    while (auto* child = gtk_widget_get_first_child(GTK_WIDGET(object)))
        gtk_widget_unparent(child);
    if (frame->state && frame->state->release_source) {
        g_source_remove(frame->state->release_source);
        frame->state->release_source = 0;
    }
    G_OBJECT_CLASS(korvane_tiled_frame_parent_class)->dispose(object);
}

void frame_finalize(GObject* object)
{
    auto* frame = KORVANE_TILED_FRAME(object);
    delete frame->state;
    frame->state = nullptr;
    G_OBJECT_CLASS(korvane_tiled_frame_parent_class)->finalize(object);
}

}

GtkWidget* tiled_frame_new(GtkWidget* child)
{
    auto* frame = GTK_WIDGET(g_object_new(KORVANE_TYPE_TILED_FRAME, nullptr));
    gtk_widget_set_parent(child, frame);
    return frame;
}

}

extern "C" {

static void korvane_tiled_frame_class_init(KorvaneTiledFrameClass* frame_class)
{
    auto* object_class = G_OBJECT_CLASS(frame_class);
    object_class->dispose = korvane::host::desktop::frame_dispose;
    object_class->finalize = korvane::host::desktop::frame_finalize;
    auto* widget_class = GTK_WIDGET_CLASS(frame_class);
    widget_class->snapshot = korvane::host::desktop::frame_snapshot;
    // Size, focus and input all belong to the child.
    gtk_widget_class_set_layout_manager_type(widget_class, GTK_TYPE_BIN_LAYOUT);
}

static void korvane_tiled_frame_init(KorvaneTiledFrame* frame)
{
    frame->state = new korvane::host::desktop::FrameState();
}

}
