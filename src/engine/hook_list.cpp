/*
 * Keeps components sorted by object serial, then index, so a binary search finds where to add,
 * remove or resume a pass. A listed component's object must still exist, since comparisons read
 * its serial.
 */
#include "engine/hook_list.h"

#include "engine/component.h"
#include "engine/game_object.h"

#include <algorithm>

namespace vorla::engine {

HookList::Key HookList::key(const Component& c) { return {c.object_->serial(), c.index_}; }

// Finds the first item past k, even when k's own component has just been removed.
std::vector<Component*>::iterator HookList::after(Key k) {
    return std::upper_bound(items_.begin(), items_.end(), k,
                            [](const Key& k, const Component* c) { return k < key(*c); });
}

void HookList::add(Component& c) {
    const auto at = std::lower_bound(items_.begin(), items_.end(), key(c),
                                     [](const Component* item, const Key& k) { return key(*item) < k; });
    if (at != items_.end() && *at == &c) return;
    items_.insert(at, &c);
    // Tells a running for_each that its iterator may no longer be valid.
    ++changes_;
}

void HookList::remove(const Component& c) {
    const auto at = std::lower_bound(items_.begin(), items_.end(), key(c),
                                     [](const Component* item, const Key& k) { return key(*item) < k; });
    if (at == items_.end() || *at != &c) return;
    items_.erase(at);
    ++changes_;
}

} // namespace vorla::engine
