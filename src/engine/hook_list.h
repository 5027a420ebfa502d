#pragma once
#include <cstdint>
#include <vector>

namespace vorla::engine {

class Component;

// The live components that have one kind of hook (every frame, every fixed step), in scene
// order: by object creation, then by place on the object. A pass over the list calls them
// in the order a walk over every object would, at the cost of the few that have the hook.
class HookList {
public:
    void add(Component& component);
    void remove(const Component& component);

    // Calls f on each listed component of an object made before `serial_end`. The list may
    // change under f: a component added ahead of the one running is still reached, one
    // removed is skipped.
    template <typename F>
    void for_each(std::uint64_t serial_end, F f);

private:
    struct Key {
        std::uint64_t serial;
        std::uint32_t index;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    static Key key(const Component& component);
    std::vector<Component*>::iterator after(Key key);

    std::vector<Component*> items_;
    std::uint64_t changes_ = 0; // adds and removes so far: a pass looks its place up only after one
};

template <typename F>
void HookList::for_each(std::uint64_t serial_end, F f) {
    auto it = items_.begin();
    while (it != items_.end()) {
        Component& c = **it;
        const Key k = key(c);
        if (k.serial >= serial_end) return;
        const std::uint64_t changes = changes_;
        f(c);
        it = changes == changes_ ? it + 1 : after(k);
    }
}

} // namespace vorla::engine
