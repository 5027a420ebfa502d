#include "engine/ui.h"

#include "engine/game_object.h"

namespace vorla::engine {

namespace {
const Widget* parent_widget(const GameObject& object) {
    for (const GameObject* p = object.parent(); p; p = p->parent())
        if (const auto* w = p->get<Widget>()) return w;
    return nullptr;
}
} // namespace

Rect layout_rect(const Widget& widget) {
    const Widget* parent = parent_widget(widget.object());
    const Rect outer = parent ? layout_rect(*parent) : Rect{{0, 0}, reference_resolution};
    Vec2 size = widget.size;
    if (widget.stretch_x) size.x = outer.size.x + widget.size.x;
    if (widget.stretch_y) size.y = outer.size.y + widget.size.y;
    const Vec2 anchor_point = outer.min + outer.size * widget.anchor + widget.offset;
    const Vec2 scale(widget.object().local_scale());
    const Vec2 scaled = size * scale;
    return Rect{anchor_point - scaled * widget.pivot, scaled};
}

float group_alpha(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->parent())
        if (const auto* g = o->get<OpacityGroup>()) alpha *= g->alpha;
    return alpha;
}

PointerHandler* hit_test(const Scene& scene, Vec2 point) {
    // Objects are drawn in creation order, so the last hit is the topmost.
    PointerHandler* hit = nullptr;
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !object->active_in_hierarchy()) continue;
        for (const auto& c : object->components()) {
            auto* handler = dynamic_cast<PointerHandler*>(c.get());
            auto* widget = dynamic_cast<Widget*>(c.get());
            if (!handler || !widget || !widget->enabled() || widget->world_space) continue;
            if (layout_rect(*widget).contains(point)) hit = handler;
        }
    }
    return hit;
}

} // namespace vorla::engine
