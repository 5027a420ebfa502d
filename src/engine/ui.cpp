/*
 * Places widgets on the canvas by walking up the object tree, and finds the one under the pointer.
 * Drawing and hit testing share one recursive placement, which resolves the parent first and then
 * lays the widget out in the parent's unscaled rect. Scales are carried separately and applied
 * last. Nothing is cached, so each query walks the ancestors again.
 */
#include "engine/ui.h"

#include "engine/game_object.h"

namespace vorla::engine {

namespace {
const Widget* parent_widget(const GameObject& object) {
    // Objects without a widget are skipped, so their local scale does not affect the layout.
    for (const GameObject* p = object.parent(); p; p = p->parent())
        if (const auto* w = p->get<Widget>()) return w;
    return nullptr;
}
} // namespace

namespace {
// A widget's place before any scale, and the scaling that its own and its parents' objects
// apply to it: canvas point = origin + unscaled point * scale.
struct Placement {
    Rect unscaled;
    Vec2 origin{0};
    Vec2 scale{1};
    Vec2 apply(Vec2 p) const { return origin + p * scale; }
};

Placement place(const Widget& widget, float interpolation) {
    const Widget* parent = parent_widget(widget.object());
    // With no parent widget, origin 0 and scale 1 make apply() the identity.
    const Placement outer = parent ? place(*parent, interpolation) : Placement{widget.object().scene().screen().safe};
    Vec2 size = widget.size;
    // On a stretched axis the size is added to the share: a parent 400 wide, share 0.25 and size
    // -20 give 80.
    if (widget.stretch_x) size.x = outer.unscaled.size.x * widget.stretch_share.x + widget.size.x;
    if (widget.stretch_y) size.y = outer.unscaled.size.y * widget.stretch_share.y + widget.size.y;
    const Vec2 anchor_point = outer.unscaled.min + outer.unscaled.size * widget.anchor + widget.offset;
    Placement p;
    p.unscaled = Rect{anchor_point - size * widget.pivot, size};
    // The own scale works about the pivot, after (inside) every parent's.
    const Vec2 own(widget.object().interpolated_local_scale(interpolation));
    p.scale = outer.scale * own;
    // Keeps the pivot where the parent puts it. With an unscaled parent, pivot point 100 and own
    // scale 2, the origin is -100: 100 stays at 100, while an edge at 50 moves to 0.
    p.origin = outer.apply(anchor_point) - anchor_point * p.scale;
    return p;
}
} // namespace

Rect layout_rect(const Widget& widget, float interpolation) {
    const Placement p = place(widget, interpolation);
    return Rect{p.apply(p.unscaled.min), p.unscaled.size * p.scale};
}

Vec2 layout_scale(const Widget& widget, float interpolation) { return place(widget, interpolation).scale; }

float group_alpha(const GameObject& object, float interpolation) {
    const TweenSystem& tweens = object.scene().tweens();
    float alpha = 1;
    // Starts at the object itself; nested groups multiply, so 0.5 inside 0.5 gives 0.25.
    for (const GameObject* o = &object; o; o = o->parent())
        if (const auto* g = o->get<OpacityGroup>()) alpha *= tweens.interpolated(g->alpha, interpolation);
    return alpha;
}

float drawn_channel(const Widget& widget, const float& channel, float interpolation) {
    return widget.object().scene().tweens().interpolated(channel, interpolation);
}

PointerHandler* hit_test(const Scene& scene, Vec2 point) {
    // Objects are drawn in creation order, so the last hit is the topmost.
    PointerHandler* hit = nullptr;
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !object->active_in_hierarchy()) continue;
        for (const auto& c : object->components()) {
            auto* handler = dynamic_cast<PointerHandler*>(c.get());
            auto* widget = dynamic_cast<Widget*>(c.get());
            // World-space sizes are in world units, so they can't be compared with a canvas point.
            if (!handler || !widget || !widget->enabled() || widget->world_space) continue;
            if (layout_rect(*widget).contains(point)) hit = handler;
        }
    }
    return hit;
}

} // namespace vorla::engine
