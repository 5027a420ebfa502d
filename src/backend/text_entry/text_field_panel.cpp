/*
 * Builds the text field's objects under a single root in the scene, then updates the typed text
 * and the counter in place each time the entry changes. The backdrop is created before the card,
 * and the hint line last. Once the panel is closed or released the root is null, and showing or
 * closing it again does nothing.
 */
#include "backend/text_entry/text_field_panel.h"

#include "engine/palette.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace vorla::text_entry {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace {

using palette::dim;
using palette::ink;
using palette::white;
const char* const caret = "|";
const char* const hints = "Enter: done    Esc: cancel";

template <typename W>
W& place(GameObject& object, Vec2 offset, Vec2 size) {
    auto& w = object.add<W>();
    w.anchor = {0.5f, 0.5f};
    w.offset = offset;
    w.size = size;
    return w;
}

engine::Text& text(engine::Scene& scene, GameObject& parent, const char* name, Vec2 offset, Vec2 size, float font,
                   Color color) {
    auto& t = place<engine::Text>(scene.create(name, &parent), offset, size);
    t.font_size = font;
    t.color = color;
    return t;
}

} // namespace

TextFieldPanel::TextFieldPanel(engine::Scene& scene, bool key_hints) : scene_(scene) {
    // A button with no action over the whole screen: touches while typing go nowhere.
    root_ = &scene.create("textfield");
    auto& blocker = root_->add<engine::Button>();
    blocker.stretch_x = blocker.stretch_y = true;
    blocker.size = {0, 0};

    auto& backdrop = place<engine::Image>(scene.create("textfieldbackdrop", root_), {0, 0}, {0, 0});
    backdrop.stretch_x = backdrop.stretch_y = true;
    backdrop.color = dim;

    GameObject& box = scene.create("textfieldcard", root_);
    auto& back = place<engine::Image>(box, {0, -300}, {900, 240});
    back.color = palette::entry_card;
    back.corner_radius = 40;
    field_ = &text(scene, box, "textfieldtext", {0, -10}, {840, 110}, 80, ink);
    counter_ = &text(scene, box, "textfieldcounter", {360, 80}, {160, 56}, 42, palette::quiet_ink);
    counter_->align = engine::TextAlign::Right;
    // Nothing but the hint line may follow this return, or it would be missing wherever hints are
    // off.
    if (!key_hints) return;
    GameObject& line = scene.create("textfieldhintline", root_);
    auto& pill = place<engine::Image>(line, {0, -110}, {760, 84});
    pill.color = palette::hint_card;
    pill.corner_radius = 42;
    text(scene, line, "textfieldhints", {0, -110}, {720, 60}, 42, white).text = hints;
}

void TextFieldPanel::show(const FieldView& view) {
    if (!root_) return;
    // The placeholder appears without a caret, in the quieter colour. With neither text nor
    // placeholder the caret stands alone.
    const bool empty = view.text.empty() && !view.placeholder.empty();
    field_->text = empty ? view.placeholder : view.text + caret;
    field_->color = empty ? palette::quiet_ink : ink;
    // Three characters "Ann" with a limit of 12 show as "Ann|" and "3/12".
    counter_->text = view.limit > 0 ? std::to_string(view.characters) + "/" + std::to_string(view.limit) : "";
}

// Only the root is destroyed here, so anything added to the panel must be created beneath it.
void TextFieldPanel::close() {
    if (root_) scene_.destroy(*root_);
    release();
}

// The three pointers are cleared together because show() tests just the root before it writes
// through the other two.
void TextFieldPanel::release() {
    root_ = nullptr;
    field_ = counter_ = nullptr;
}

} // namespace vorla::text_entry
