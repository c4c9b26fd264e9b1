#include "host/desktop/tiled_frame.h"

#include "host/desktop/gobject_ptr.h"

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

struct Tile {
    GObjectPtr<GdkTexture> texture;
    GBytes* bytes = nullptr;

    Tile() = default;
    Tile(Tile&& other) noexcept
        : texture(std::move(other.texture))
        , bytes(std::exchange(other.bytes, nullptr))
    {
    }
    Tile& operator=(Tile&& other) noexcept
    {
        if (this != &other) {
            texture = std::move(other.texture);
            if (bytes)
                g_bytes_unref(bytes);
            bytes = std::exchange(other.bytes, nullptr);
        }
        return *this;
    }
    ~Tile()
    {
        if (bytes)
            g_bytes_unref(bytes);
    }
};

// The child's last picture, cut into tiles that keep their texture while
// their pixels do not change.
class TileGrid {
public:
    // Draws `node` and renews the tiles whose pixels changed. Width and
    // height are in device pixels.
    void update(GskRenderNode* node, int width, int height, int scale)
    {
        if (!m_surface || width != m_width || height != m_height) {
            m_width = width;
            m_height = height;
            m_columns = (width + tile_size - 1) / tile_size;
            m_rows = (height + tile_size - 1) / tile_size;
            m_tiles.clear();
            m_tiles.resize(std::size_t(m_columns) * m_rows);
            m_surface.reset();
        }
        if (!m_surface)
            m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));

        auto* cr = cairo_create(m_surface.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, scale, scale);
        gsk_render_node_draw(node, cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_surface.get());

        auto const* pixels = cairo_image_surface_get_data(m_surface.get());
        auto const stride = std::size_t(cairo_image_surface_get_stride(m_surface.get()));
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column)
                renew_if_changed(m_tiles[std::size_t(row) * m_columns + column], pixels, stride, column * tile_size, row * tile_size);
        }
    }

    void append_to(GtkSnapshot* snapshot, int scale) const
    {
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                auto const& tile = m_tiles[std::size_t(row) * m_columns + column];
                if (!tile.texture)
                    continue;
                auto const x = column * tile_size;
                auto const y = row * tile_size;
                graphene_rect_t bounds;
                graphene_rect_init(&bounds, float(x) / scale, float(y) / scale,
                    float(std::min(tile_size, m_width - x)) / scale, float(std::min(tile_size, m_height - y)) / scale);
                gtk_snapshot_append_texture(snapshot, tile.texture.get(), &bounds);
            }
        }
    }

    // The tiles stay (they are what GTK shows); the full picture is drawn
    // again at the next frame.
    void release_picture() { m_surface.reset(); }

private:
    void renew_if_changed(Tile& tile, unsigned char const* pixels, std::size_t stride, int x, int y)
    {
        auto const width = std::min(tile_size, m_width - x);
        auto const height = std::min(tile_size, m_height - y);
        auto const row_bytes = std::size_t(width) * 4;
        auto const* first = pixels + std::size_t(y) * stride + std::size_t(x) * 4;
        if (tile.bytes) {
            auto const* kept = static_cast<unsigned char const*>(g_bytes_get_data(tile.bytes, nullptr));
            bool same = true;
            for (int line = 0; line < height && same; ++line)
                same = std::memcmp(first + line * stride, kept + line * row_bytes, row_bytes) == 0;
            if (same)
                return;
        }
        auto* copy = static_cast<unsigned char*>(g_malloc(row_bytes * height));
        for (int line = 0; line < height; ++line)
            std::memcpy(copy + line * row_bytes, first + line * stride, row_bytes);
        if (tile.bytes)
            g_bytes_unref(tile.bytes);
        tile.bytes = g_bytes_new_take(copy, row_bytes * height);
        // GDK's default memory format is cairo's ARGB32: premultiplied BGRA
        // on little-endian machines, ARGB on big-endian ones.
        tile.texture = GObjectPtr<GdkTexture>::adopt(gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, tile.bytes, row_bytes));
    }

    std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> m_surface;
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
    if (!draws_with_cairo(widget)) {
        gtk_widget_snapshot_child(widget, child, snapshot);
        return;
    }
    auto* inner = gtk_snapshot_new();
    gtk_widget_snapshot_child(widget, child, inner);
    auto* node = gtk_snapshot_free_to_node(inner);
    if (!node)
        return;
    auto* frame = KORVANE_TILED_FRAME(widget);
    auto const scale = gtk_widget_get_scale_factor(widget);
    auto const width = gtk_widget_get_width(widget) * scale;
    auto const height = gtk_widget_get_height(widget) * scale;
    if (width <= 0 || height <= 0) {
        gsk_render_node_unref(node);
        return;
    }
    frame->state->grid.update(node, width, height, scale);
    gsk_render_node_unref(node);
    frame->state->grid.append_to(snapshot, scale);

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
