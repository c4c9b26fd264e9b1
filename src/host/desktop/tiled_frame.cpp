#include "host/desktop/tiled_frame.h"

#include "host/desktop/tile_grid.h"
#include "support/memory/free_memory.h"

namespace korvane::host::desktop {

namespace {

// How long the band a picture is played into is kept once nothing is drawn:
// it serves the next frame, and at rest it would be memory the page does not use.
// So would the tiles renewed meanwhile: GTK held each old one for a frame, so
// their blocks were freed below new ones, where the heap keeps their pages.
constexpr unsigned release_after_seconds = 2;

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

gboolean release_band(gpointer data)
{
    auto* frame = static_cast<KorvaneTiledFrame*>(data);
    frame->state->release_source = 0;
    frame->state->grid.release_band();
    memory::hand_back_free_memory();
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
    frame->state->release_source = g_timeout_add_seconds(release_after_seconds, release_band, frame);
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
