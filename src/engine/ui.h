#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene.h"

#include <functional>
#include <string>

namespace vorla::engine {

// Where a UI element sits: an anchor point of the parent's rect (the screen's safe area
// for a widget with no widget above it) (0..1 across, 0..1 down),
// an offset from it and a size in reference pixels, and the element's own pivot. A size
// component of 0 with `stretch` fills the parent along that axis. The object's local scale
// scales the element and everything below it about its pivot (panels that pop in, meters
// that pulse), as a scene graph composes its parents' transforms.
class Widget : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    bool stretch_x = false;
    bool stretch_y = false;
    // The share of the parent that a stretched axis fills (a quarter of the screen: 0.25).
    Vec2 stretch_share{1, 1};
    // A world-space element (a marker or meter on a tile): drawn as a quad at the object's
    // position, `size` in world units, facing the camera.
    bool world_space = false;
};

// Layout of a widget on the canvas, from its parents' widgets. Drawing passes the scene's
// interpolation to place it between the last two steps, as moving objects are; 1 is where
// it is now (hit tests, the rules).
Rect layout_rect(const Widget& widget, float interpolation = 1);
// The scale of the widget's own and its parent widgets' objects, multiplied together: how
// much larger than its size the widget is drawn (and its text).
Vec2 layout_scale(const Widget& widget, float interpolation = 1);
// The alpha of all opacity groups above and on the widget's object.
float group_alpha(const GameObject& object, float interpolation = 1);
// One of a widget's tweened channels (its colour's alpha) as drawn between the last two steps.
float drawn_channel(const Widget& widget, const float& channel, float interpolation);

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Widget {
public:
    Color color{1, 1, 1, 1};
    // Image file name under assets/images, or empty for a plain (rounded) rectangle.
    std::string sprite;
    float corner_radius = 0; // reference pixels, for plain rectangles
    FillMethod fill_method = FillMethod::None;
    float fill_amount = 1;
};

enum class TextAlign { Left, Center, Right };

class Text : public Widget {
public:
    std::string text;
    float font_size = 64; // reference pixels
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    // Lines stack from the top of the rect instead of around its middle (lists, columns).
    bool align_top = false;
    // Shows only `max_lines` lines from `first_line` on (0: every line), for a list that
    // pages through more lines than its rect holds.
    int first_line = 0;
    int max_lines = 0;
    // Lines wider than the rect are cut at its right edge (a long name in a column).
    bool clip = false;
    // A copy drawn first, this far off (reference pixels), so light text reads over light
    // ground too; none while transparent.
    Color shadow{0, 0, 0, 0};
    Vec2 shadow_offset{0, 6};
};

// One alpha for every widget below its object.
class OpacityGroup : public Component {
public:
    float alpha = 1;
};

// A control: calls its action when the pointer goes down on it.
class Button : public Widget, public PointerHandler {
public:
    std::function<void()> action;
    void on_pointer_down() override {
        if (action) action();
    }
};

// Finds the topmost active widget under a canvas point that handles the pointer; later
// objects and children draw over earlier ones. Install with Scene::set_pointer_hit_test.
PointerHandler* hit_test(const Scene& scene, Vec2 point);

} // namespace vorla::engine
