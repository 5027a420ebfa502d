#pragma once
#include <cstddef>
#include <string>

namespace vorla::engine {
class GameObject;
class Scene;
class Text;
} // namespace vorla::engine

namespace vorla::text_entry {

// What the panel shows of the entry.
struct FieldView {
    std::string text;
    std::string placeholder;
    std::size_t characters = 0;
    std::size_t limit = 0; // 0: no limit, no counter
};

// The look of an open text field: a dimmed screen that swallows touches, a card with the
// typed text and a caret, a character counter and, where the keys are physical, a line of
// key hints on a dark pill. Its objects are the scene's; created last, they draw over
// everything else.
class TextFieldPanel {
public:
    TextFieldPanel(engine::Scene& scene, bool key_hints = true);
    TextFieldPanel(const TextFieldPanel&) = delete;
    TextFieldPanel& operator=(const TextFieldPanel&) = delete;

    void show(const FieldView& view);
    // Takes the panel out of the scene.
    void close();
    // Forgets the objects without touching them (the scene is going away).
    void release();

    engine::GameObject* root() const { return root_; }

private:
    engine::Scene& scene_;
    engine::GameObject* root_ = nullptr;
    engine::Text* field_ = nullptr;
    engine::Text* counter_ = nullptr;
};

} // namespace vorla::text_entry
