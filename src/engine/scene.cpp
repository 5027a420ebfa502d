#include "engine/scene.h"

#include "engine/trigger_shape.h"

#include <algorithm>
#include <utility>

namespace vorla::engine {

Scene::Scene(SceneSettings settings) : settings_(settings) {}

Scene::~Scene() = default;

// Builds nest by count: only the end of the outermost one wakes what was made, so an instantiate()
// inside a larger build stays asleep until that build is over.
Scene::Build::~Build() {
    if (--scene_.building_ > 0) return;
    scene_.wake_built();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name), next_serial_++);
    GameObject& ref = *object;
    ref.reborn_ = reborn_;
    objects_.push_back(std::move(object));
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.in_hierarchy_ = parent->in_hierarchy_;
    }
    return ref;
}

namespace {
// The objects of a tree, the root first, each before its children.
void gather(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (GameObject* child : root.children()) gather(*child, out);
}
} // namespace

// What the recipe's build left, to come back to when the copy is taken again.
void Scene::keep_as_made(GameObject& root) {
    root.keep_as_made();
    for (GameObject* child : root.children_) keep_as_made(*child);
}

GameObject& Scene::instantiate(const ObjectTemplate& recipe, Vec3 position, Quat rotation, GameObject* parent) {
    if (recipe.reset) {
        auto it = recycled_.find(&recipe);
        if (it != recycled_.end() && !it->second.empty()) {
            GameObject& root = *it->second.back();
            it->second.pop_back();
            return reuse(root, recipe, position, rotation, parent);
        }
    }
    Build build(*this);
    GameObject& root = create(recipe.name, parent);
    if (recipe.build) recipe.build(root);
    if (recipe.reset) {
        root.recipe_ = &recipe;
        keep_as_made(root);
    }
    root.set_position(position);
    root.set_rotation(rotation);
    return root;
}

std::size_t Scene::recycled_count(const ObjectTemplate& recipe) const {
    const auto it = recycled_.find(&recipe);
    return it == recycled_.end() ? 0 : it->second.size();
}

void Scene::recycle(GameObject& root) {
    GameObject* const roots[] = {&root};
    recycle(roots);
}

void Scene::recycle(std::span<GameObject* const> roots) {
    bool any = false;
    for (GameObject* root : roots) {
        if (root->destroyed_ || root->retired_) continue;
        if (!root->recipe_ || !root->recipe_->reset) {
            destroy(*root);
            continue;
        }
        retire(*root);
        root->detach_from_parent();
        root->active_ = false;
        root->update_hierarchy();
        recycled_[root->recipe_].push_back(root);
        any = true;
    }
    if (!any) return;
    // One pass over the routines and one over the tweens for all the copies.
    scheduler_.stop_where([](const Component& c) { return c.object().retired(); });
    tweens_.kill_owners_where([](const GameObject& o) { return o.retired(); });
    // A copy taken again before its first frames ran is started afresh, in its new place.
    std::erase_if(unstarted_, [](const Component* c) { return c->object_->retired_; });
}

// As destroy does, below first: no more callbacks or contacts (routines and tweens after).
void Scene::retire(GameObject& object) {
    for (GameObject* child : object.children_) retire(*child);
    object.retired_ = true;
    for (auto& c : object.components_) {
        if (c->live_) {
            set_live(*c, false);
            c->on_disable();
        }
        if (dragging_ && c.get() == dragged_component_) dragging_ = nullptr;
    }
    const auto colliders = object.colliders_;
    for (TriggerShape* collider : colliders) physics_.remove(*collider);
}

// The copy becomes what a fresh build would be: objects numbered anew in the order the build
// made them, each as made, its components not yet created, its colliders added in that
// order, all of it woken when the build ends.
GameObject& Scene::reuse(GameObject& root, const ObjectTemplate& recipe, Vec3 position, Quat rotation,
                         GameObject* parent) {
    Build build(*this);
    std::vector<GameObject*> tree;
    gather(root, tree);
    std::sort(tree.begin(), tree.end(),
              [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
    reborn_ = true;
    for (GameObject* o : tree) {
        o->serial_ = next_serial_++;
        o->retired_ = false;
        o->reborn_ = true;
        o->as_made(motion_step());
        for (auto& c : o->components_) {
            c->created_ = c->started_ = c->live_ = false;
            c->enabled_ = c->made_enabled_;
            c->on_reuse();
        }
    }
    if (parent) {
        root.parent_ = parent;
        parent->children_.push_back(&root);
    }
    root.update_hierarchy();
    // A build adds its colliders as it makes them, before anything else sees the copy.
    for (GameObject* o : tree)
        for (auto& c : o->components_)
            if (auto* collider = dynamic_cast<TriggerShape*>(c.get())) physics_.add(*collider);
    recipe.reset(root);
    keep_as_made(root);
    mark_built(root, true);
    root.set_position(position);
    root.set_rotation(rotation);
    return root;
}

void Scene::sort_reborn() const {
    if (!std::exchange(reborn_, false)) return;
    // Everything older than the first copy taken again keeps its place; the rest goes after
    // it by serial, as if made now.
    const auto tail = std::stable_partition(objects_.begin(), objects_.end(),
                                            [](const std::unique_ptr<GameObject>& o) { return !o->reborn_; });
    std::sort(tail, objects_.end(), [](const auto& a, const auto& b) { return a->serial_ < b->serial_; });
    for (auto it = tail; it != objects_.end(); ++it) (*it)->reborn_ = false;
}

void Scene::component_added(Component& component) {
    if (component.object_->destroyed()) return;
    if (auto* collider = dynamic_cast<TriggerShape*>(&component)) physics_.add(*collider);
    if (building_ == 0) refresh(component);
    else mark_built(*component.object_, false);
}

void Scene::activity_changed(GameObject& root) {
    if (building_ == 0) refresh_subtree(root);
    else mark_built(root, true);
}

void Scene::refresh_subtree(GameObject& root) {
    if (root.destroyed()) return;
    // Waking runs callbacks that may add components or move children, so components are read by
    // index against the current size and children from a copy.
    for (std::size_t i = 0; i < root.components_.size(); ++i) refresh(*root.components_[i]);
    const auto children = root.children_;
    for (GameObject* child : children) refresh_subtree(*child);
}

void Scene::mark_built(GameObject& object, bool subtree) {
    if (!object.wake_self_ && !object.wake_subtree_) built_.push_back(&object);
    (subtree ? object.wake_subtree_ : object.wake_self_) = true;
}

void Scene::wake_built() {
    // The lists are taken, not shared (waking may build again), and handed back emptied so
    // that each build reuses their room.
    std::vector<GameObject*> changed;
    changed.swap(built_);
    std::vector<GameObject*> roots;
    roots.swap(wake_roots_);
    roots.clear();
    for (GameObject* object : changed) {
        if (object->destroyed_) continue;
        // The climb ends at an object already marked, since an earlier climb went on from there to
        // the root. With two changed children of one root, the first lists the root and the second
        // stops at it, so it is listed once.
        for (GameObject* o = object; o && !o->wake_below_; o = o->parent_) {
            o->wake_below_ = true;
            if (!o->parent_) roots.push_back(o);
        }
    }
    std::sort(roots.begin(), roots.end(),
              [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
    // The order is fixed before any component wakes: waking may change the trees.
    std::vector<Component*> woken;
    woken.swap(woken_);
    woken.clear();
    for (GameObject* root : roots) collect_woken(*root, false, woken);
    // Clears what the walk did not reach, such as destroyed objects. This must come before
    // anything wakes: a callback may open a new build, and mark_built() does not list an object
    // whose flag is still set.
    for (GameObject* object : changed) object->wake_self_ = object->wake_subtree_ = object->wake_below_ = false;
    for (Component* c : woken)
        if (!c->object_->destroyed()) refresh(*c);
    if (built_.empty()) {
        changed.clear();
        built_.swap(changed);
    }
    wake_roots_.swap(roots);
    woken_.swap(woken);
}

// A subtree mark makes whole true for everything below it; otherwise only marked branches are
// entered and only objects marked themselves give their components.
void Scene::collect_woken(GameObject& object, bool whole, std::vector<Component*>& out) {
    if (!whole && !object.wake_below_) return;
    whole = whole || object.wake_subtree_;
    const bool self = whole || object.wake_self_;
    object.wake_self_ = object.wake_subtree_ = object.wake_below_ = false;
    if (object.destroyed_) return;
    if (self)
        for (const auto& c : object.components_) out.push_back(c.get());
    for (GameObject* child : object.children_) collect_woken(*child, whole, out);
}

// Brings a component's created / enabled state in line with its flags and its object's.
void Scene::refresh(Component& c) {
    const bool in_hierarchy = c.object_->active_in_hierarchy() && !c.object_->destroyed();
    if (in_hierarchy && !c.created_) {
        c.created_ = true;
        c.on_create();
    }
    const bool live = c.created_ && in_hierarchy && c.enabled_;
    if (live && !c.live_) {
        // live_ changes before the callback, so a refresh set off from inside on_enable() finds
        // the new state and does not enable twice.
        set_live(c, true);
        if (!c.started_) unstarted_.push_back(&c);
        c.on_enable();
    } else if (!live && c.live_) {
        set_live(c, false);
        c.on_disable();
    }
    // A deactivated object's routines end with it; a disabled component keeps its own.
    if (!in_hierarchy) scheduler_.stop_all(c);
}

void Scene::set_live(Component& c, bool live) {
    c.live_ = live;
    if (live) {
        if (c.has_update_) updaters_.add(c);
        if (c.has_fixed_update_) fixed_updaters_.add(c);
    } else {
        // Removed from both lists without asking the flags, which may have turned false since the
        // component was added.
        updaters_.remove(c);
        fixed_updaters_.remove(c);
    }
}

void Scene::destroy(GameObject& object) {
    if (object.destroyed_) return;
    if (object.retired_ && object.recipe_) std::erase(recycled_[object.recipe_], &object);
    const auto children = object.children_;
    for (GameObject* child : children) destroy(*child);
    object.destroyed_ = true;
    for (auto& c : object.components_) {
        if (c->live_) {
            set_live(*c, false);
            c->on_disable();
        }
        scheduler_.stop_all(*c);
        if (auto* collider = dynamic_cast<TriggerShape*>(c.get())) physics_.remove(*collider);
        if (dragging_ && c.get() == dragged_component_) dragging_ = nullptr;
    }
    tweens_.kill_owner(&object);
    object.detach_from_parent();
    doomed_.push_back(&object);
}

GameObject* Scene::find(std::string_view name) const {
    sort_reborn();
    for (const auto& o : objects_)
        if (!o->destroyed_ && !o->retired_ && o->name_ == name) return o.get();
    return nullptr;
}

template <typename F>
void Scene::for_each_live(F f) {
    sort_reborn();
    const std::size_t count = objects_.size();
    for (std::size_t i = 0; i < count; ++i) {
        GameObject& o = *objects_[i];
        if (o.destroyed_ || !o.active_in_hierarchy()) continue;
        for (std::size_t j = 0; j < o.components_.size(); ++j) {
            Component& c = *o.components_[j];
            if (c.live_ && !o.destroyed_) f(c);
        }
    }
}

void Scene::run_first_frames() {
    if (unstarted_.empty()) return;
    // First frames may make objects whose components then wait for the next pass.
    std::vector<Component*> batch;
    batch.swap(starting_);
    batch.swap(unstarted_);
    for (Component* c : batch) {
        // A component disabled and enabled again before its first frame is listed twice; started_
        // lets only one entry through. One that is not live is dropped, and refresh() lists it
        // again once enabled.
        if (c->started_ || !c->live_ || c->object_->destroyed()) continue;
        c->started_ = true;
        c->on_first_frame();
    }
    batch.clear();
    starting_.swap(batch);
}

// Objects made during a pass wait for the next one, as do components not yet started.
void Scene::run_fixed_updates() {
    fixed_updaters_.for_each(next_serial_, [this](Component& c) {
        if (!c.started_ || !c.live_ || !c.object_->active_in_hierarchy()) return;
        c.on_fixed_update();
        if (!c.has_fixed_update_) fixed_updaters_.remove(c);
    });
}

void Scene::run_updates() {
    updaters_.for_each(next_serial_, [this](Component& c) {
        if (!c.started_ || !c.live_ || !c.object_->active_in_hierarchy()) return;
        c.on_update();
        if (!c.has_update_) updaters_.remove(c);
    });
}

void Scene::resume_tween_waiters() {
    // Both flags are taken: neither may be left set for lack of the other.
    const bool ended = tweens_.take_ended();
    if (!scheduler_.take_new_tween_waits() && !ended) return;
    scheduler_.resume_tween_waiters(
        [](void* tweens, std::uint64_t serial) { return static_cast<TweenSystem*>(tweens)->finished(serial); },
        [](void* tweens, std::uint64_t serial) { return static_cast<TweenSystem*>(tweens)->overshoot(serial); },
        &tweens_);
}

// Tweens move before the triggers look, and a routine waiting on a tween hears of its end
// only after them: a fall that ends on a tile is a landing, not a miss.
void Scene::fixed_step_once() {
    ++fixed_count_;
    in_step_ = true;
    time_ = fixed_count_ * settings_.fixed_step;
    scheduler_.set_now(time_);
    run_first_frames();
    run_fixed_updates();
    scheduler_.resume_fixed_step();
    tweens_.advance_in_step(static_cast<float>(settings_.fixed_step), fixed_count_);
    scheduler_.resume_due(time_);
    physics_.step();
    resume_tween_waiters();
    in_step_ = false;
}

void Scene::frame(double dt) {
    dt = std::clamp(dt, 0.0, settings_.max_frame);
    ++frame_count_;
    delta_ = dt;
    frame_time_ += dt;
    run_first_frames();
    while ((fixed_count_ + 1) * settings_.fixed_step <= frame_time_ + 1e-9) fixed_step_once();
    time_ = frame_time_;
    scheduler_.set_now(routine_time());

    run_first_frames();
    run_updates();
    resume_tween_waiters();
    free_destroyed();
    back_pressed_ = false;
}

float Scene::interpolation() const {
    // The step loop's tolerance can put the last step a hair past the frame's time, which would
    // make this slightly negative without the clamp.
    const double past = (frame_time_ - fixed_count_ * settings_.fixed_step) / settings_.fixed_step;
    return static_cast<float>(std::clamp(past, 0.0, 1.0));
}

void Scene::end_of_frame() {
    scheduler_.resume_end_of_frame();
    scheduler_.sweep();
}

void Scene::free_destroyed() {
    if (doomed_.empty()) return;
    // The list only tells that something was destroyed. The waiting lists are purged before
    // objects_ frees anything, since their checks read through the pointers.
    doomed_.clear();
    std::erase_if(built_, [](const GameObject* o) { return o->destroyed_; });
    std::erase_if(unstarted_, [](const Component* c) { return c->object_->destroyed(); });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::pointer_down(Vec2 point) {
    pointer_down_point_ = point;
    dragging_ = hit_test_ ? hit_test_(point) : nullptr;
    // Looked up once here rather than for every component destroyed while it drags.
    dragged_component_ = dynamic_cast<Component*>(dragging_);
    if (dragging_) dragging_->on_pointer_down();
}

void Scene::pointer_drag(Vec2 delta) {
    if (dragging_) dragging_->on_drag(delta);
}

void Scene::pointer_up() { dragging_ = nullptr; }

void Scene::set_focus(bool focused) {
    for_each_live([focused](Component& c) { c.on_focus(focused); });
}

} // namespace vorla::engine
