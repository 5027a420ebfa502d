#include "engine/tween.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/steady_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorla::engine {

Tween& Tween::ease(Ease ease) {
    if (system_)
        if (auto* e = system_->find(serial_)) e->ease = ease;
    return *this;
}

Tween& Tween::id(std::string_view id) {
    if (system_)
        if (auto* e = system_->find(serial_)) e->id = std::string(id);
    return *this;
}

Tween& Tween::yoyo_forever() {
    if (system_)
        if (auto* e = system_->find(serial_)) e->yoyo = true;
    return *this;
}

bool Tween::active() const { return system_ && !system_->finished(serial_); }

Tween TweenSystem::add(Entry entry) {
    // Its owner is freed at the end of the frame, or put aside: a handle to a tween that is
    // already over.
    if (entry.owner && (entry.owner->destroyed() || entry.owner->retired())) return Tween(this, next_serial_++);
    entry.serial = next_serial_++;
    entry.duration = std::max(entry.duration, 0.0f);
    // Launched by a routine that resumed late: counted from when its wait was due.
    if (const Scheduler* scheduler = current_scheduler()) entry.elapsed = scheduler->lateness();
    const auto serial = entry.serial;
    entries_.push_back(std::move(entry));
    return Tween(this, serial);
}

Tween TweenSystem::launch(const void* target, GameObject* owner, float duration, Apply apply) {
    Entry e;
    e.target = target;
    e.owner = owner;
    e.duration = duration;
    e.apply = std::move(apply);
    return add(std::move(e));
}

namespace {
// std::lerp lands exactly on b at t = 1, where a + (b - a) * t can miss by a few ulps.
float lerp(float a, float b, float t) { return std::lerp(a, b, t); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)}; }

// Exactly the identity, to the sign of each zero.
bool is_identity(const Mat4& m) {
    static const Mat4 identity(1);
    return std::memcmp(&m, &identity, sizeof m) == 0;
}
} // namespace

void TweenSystem::apply(Entry& e, float p) {
    switch (e.channel) {
    case Channel::Custom: e.apply(p); return;
    case Channel::Axis: {
        GameObject& o = *e.object;
        const float v = lerp(e.from.x, e.to.x, p);
        // Under no parent, or one at the world's origin unturned and unscaled, the world
        // axis is the local one: written in place, as the round trip through the parent's
        // frame would leave it.
        const GameObject* parent = o.parent();
        if (!parent || is_identity(parent->world_matrix())) {
            Vec3 local = o.local_position();
            local[e.axis] = v;
            o.set_local_position(local);
            return;
        }
        Vec3 pos = o.position();
        pos[e.axis] = v;
        o.set_position(pos);
        return;
    }
    case Channel::Scale: e.object->set_local_scale(lerp(Vec3(e.from), Vec3(e.to), p)); return;
    case Channel::ScaleY: {
        Vec3 scale = e.object->local_scale();
        scale.y = lerp(e.from.x, e.to.x, p);
        e.object->set_local_scale(scale);
        return;
    }
    case Channel::Rotation: {
        const Quat from(e.from.w, e.from.x, e.from.y, e.from.z);
        const Quat to(e.to.w, e.to.x, e.to.y, e.to.z);
        // The shortest path may arrive at -to, the same turn: end on `to` itself.
        e.object->set_rotation(p == 1 ? to : steady::slerp(from, to, p));
        return;
    }
    case Channel::Rgb: {
        auto& c = *static_cast<Color*>(e.storage);
        c.r = lerp(e.from.x, e.to.x, p);
        c.g = lerp(e.from.y, e.to.y, p);
        c.b = lerp(e.from.z, e.to.z, p);
        return;
    }
    case Channel::Alpha: {
        auto& c = *static_cast<Color*>(e.storage);
        keep_previous(c.a);
        c.a = lerp(e.from.x, e.to.x, p);
        return;
    }
    case Channel::Value: {
        auto& v = *static_cast<float*>(e.storage);
        keep_previous(v);
        v = lerp(e.from.x, e.to.x, p);
        return;
    }
    }
}

namespace {
// A frame that ends a hair short of the duration (rounding of the frame times) ends it.
constexpr double slack = 1e-6;
} // namespace

float TweenSystem::progress(const Entry& e, double elapsed) {
    if (e.duration <= 0) return 1;
    if (e.yoyo) {
        // Time folds back and forth over 0..duration; the ease applies in both directions.
        const double cycle = std::fmod(elapsed, 2.0 * e.duration);
        const double t = cycle <= e.duration ? cycle / e.duration : 2 - cycle / e.duration;
        return evaluate(e.ease, static_cast<float>(t));
    }
    if (elapsed >= e.duration - slack) return evaluate(e.ease, 1);
    return evaluate(e.ease, static_cast<float>(elapsed / e.duration));
}

void TweenSystem::step(Entry& e, float dt) {
    e.elapsed_before = e.elapsed;
    e.elapsed += dt;
    e.advanced_step = step_;
    const bool ends = !e.yoyo && (e.duration <= 0 || e.elapsed >= e.duration - slack);
    if (!ends && step_ != 0 && (e.deferred || defer(e))) return;
    apply(e, progress(e, e.elapsed));
    if (!ends) return;
    e.done = true;
    overshoots_.emplace_back(e.serial, e.duration <= 0 ? e.elapsed : e.elapsed - e.duration);
}

namespace {
bool overshoots(Ease ease) { return ease == Ease::InBack || ease == Ease::OutBack || ease == Ease::InOutBack; }
} // namespace

// A tile dropping in far ahead, or growing with the rest of the track after a landing, is
// looked at by nobody for most of it: its object is marked moved once and its channel written
// when something reads or changes it.
bool TweenSystem::defer(Entry& e) {
    if (e.looked >= 2 || !e.object) return false;
    GameObject& o = *e.object;
    // As a write would mark it: only colliders keep z ranges.
    bool z = o.children_.empty() && o.colliders_.empty();
    if (e.channel == Channel::Axis) {
        // In place, across the world's z: under no parent, or one at the origin unturned and
        // unscaled, as the write would go. A value that is not finite may shift world z.
        const GameObject* parent = o.parent();
        if (e.axis == 2 || (parent && !is_identity(parent->world_matrix()))) return false;
        // Its own value as it stands: reading it would write the object's other tweens.
        if (!std::isfinite(o.local_position_[e.axis]) || !std::isfinite(e.from.x) || !std::isfinite(e.to.x))
            return false;
    } else if (e.channel == Channel::Scale) {
        // The physics keeps the z range its triggers can reach between the tween's ends.
        if (overshoots(e.ease) || !o.scene().physics().enclose_scaled(o, e.from.z, e.to.z)) return false;
    } else {
        return false;
    }
    if (o.deferred_.empty()) o.moved(z);
    e.deferred = true;
    e.deferred_since = step_;
    o.deferred_.push_back(e.serial);
    if (e.channel == Channel::Axis) ++o.deferred_axes_;
    any_deferred_ = true;
    return true;
}

// The object's pose is as if each step had written the channels: the pose before the last
// step that wrote it, and the values of that step.
void TweenSystem::settle(GameObject& o, bool position_only) {
    settling_.clear();
    std::erase_if(o.deferred_, [&](std::uint64_t serial) {
        Entry* e = find(serial);
        if (!e) return true;
        if (position_only && e->channel != Channel::Axis) return false;
        settling_.push_back(e);
        return true;
    });
    o.deferred_axes_ = 0; // none left either way
    // In launch order, as the steps would have written them (a later tween of a channel wins).
    std::sort(settling_.begin(), settling_.end(), [](const Entry* a, const Entry* b) { return a->serial < b->serial; });
    std::uint64_t last = 0;
    for (const Entry* e : settling_) last = std::max(last, e->advanced_step);
    if (o.pose_step_ < last) {
        o.previous_ = {o.local_position_, o.local_rotation_, o.local_scale_};
        o.pose_step_ = last;
    }
    const bool looking_now = o.scene().in_fixed_step() && o.scene().steps_done() == step_;
    for (Entry* e : settling_) {
        // Not yet advanced in the step that wrote last: its value as of its own last advance.
        if (e->advanced_step < last) write(*e, e->elapsed, o.previous_);
        else if (e->deferred_since < last) write(*e, e->elapsed_before, o.previous_);
        GameObject::Pose now{o.local_position_, o.local_rotation_, o.local_scale_};
        write(*e, e->elapsed, now);
        o.local_position_ = now.position;
        o.local_scale_ = now.scale;
        if (looking_now && e->deferred_since == step_) ++e->looked;
        e->deferred = false;
    }
}

// The channel of a deferred tween as it was after the advance that reached `elapsed`.
void TweenSystem::write(const Entry& e, double elapsed, GameObject::Pose& pose) {
    const float p = progress(e, elapsed);
    if (e.channel == Channel::Axis) pose.position[e.axis] = lerp(e.from.x, e.to.x, p);
    else pose.scale = lerp(Vec3(e.from), Vec3(e.to), p);
}

void TweenSystem::settle_all() {
    if (!std::exchange(any_deferred_, false)) return;
    for (Entry& e : entries_)
        if (e.deferred) settle(*e.object);
}

void TweenSystem::advance_in_step(float dt, std::uint64_t step) {
    step_ = step;
    run(dt);
}

void TweenSystem::advance(float dt) {
    settle_all();
    step_ = 0;
    run(dt);
}

void TweenSystem::run(float dt) {
    previous_.clear();
    overshoots_.clear();
    // Tweens launched by an apply (none today) would wait for the next frame; by index, as
    // such a launch may move the list.
    const std::size_t count = entries_.size();
    bool any_done = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].done) step(entries_[i], dt);
        any_done = any_done || entries_[i].done;
    }
    if (!any_done) return;
    any_ended_ = true;
    std::erase_if(entries_, [](const Entry& e) { return e.done; });
}

void TweenSystem::kill(std::string_view id) {
    if (id.empty()) return; // tweens without an id are not all one id
    for (auto& e : entries_)
        if (e.id == id) end(e);
}

void TweenSystem::kill_target(const void* target) {
    for (auto& e : entries_)
        if (e.target == target) end(e);
}

void TweenSystem::kill_owner(const GameObject* owner) {
    for (auto& e : entries_)
        if (e.owner == owner) end(e);
}

void TweenSystem::end(Entry& e) {
    // Stopped where the last advance left it, as if that advance had written it.
    if (e.deferred) settle(*e.object);
    if (!e.done) any_ended_ = true;
    e.done = true;
}

void TweenSystem::keep_previous(const float& channel) {
    for (const auto& held : previous_)
        if (held.first == &channel) return;
    previous_.emplace_back(&channel, channel);
}

float TweenSystem::interpolated(const float& channel, float alpha) const {
    if (alpha >= 1) return channel;
    for (const auto& [address, before] : previous_)
        if (address == &channel) return std::lerp(before, channel, alpha);
    return channel;
}

bool TweenSystem::take_ended() { return std::exchange(any_ended_, false); }

// Entries are launched in serial order and removed in place, so they stay sorted by serial.
TweenSystem::Entry* TweenSystem::find(std::uint64_t serial) {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), serial,
                                     [](const Entry& e, std::uint64_t s) { return e.serial < s; });
    if (it == entries_.end() || it->serial != serial) return nullptr;
    return it->done ? nullptr : &*it;
}

const TweenSystem::Entry* TweenSystem::find(std::uint64_t serial) const {
    return const_cast<TweenSystem*>(this)->find(serial);
}

bool TweenSystem::finished(std::uint64_t serial) const { return find(serial) == nullptr; }

double TweenSystem::overshoot(std::uint64_t serial) const {
    for (const auto& [s, over] : overshoots_)
        if (s == serial) return over;
    return 0;
}

std::size_t TweenSystem::active_count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.done; });
}

std::size_t TweenSystem::active_count(const void* target) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return !e.done && e.target == target; });
}

namespace tween {

namespace {
// A transform tween: the object is its target and its owner.
TweenSystem::Entry on_object(GameObject& o, float duration) {
    TweenSystem::Entry e;
    e.target = &o;
    e.owner = &o;
    e.object = &o;
    e.duration = duration;
    return e;
}
} // namespace

Tween move_axis(TweenSystem& s, GameObject& o, Axis axis, float to, float duration) {
    auto e = on_object(o, duration);
    e.channel = TweenSystem::Channel::Axis;
    e.axis = static_cast<std::uint8_t>(axis);
    e.from.x = o.position()[e.axis];
    e.to.x = to;
    return s.add(std::move(e));
}

Tween scale(TweenSystem& s, GameObject& o, Vec3 to, float duration) {
    auto e = on_object(o, duration);
    e.channel = TweenSystem::Channel::Scale;
    e.from = glm::vec4(o.local_scale(), 0);
    e.to = glm::vec4(to, 0);
    return s.add(std::move(e));
}

Tween scale_uniform(TweenSystem& s, GameObject& o, float to, float duration) { return scale(s, o, Vec3(to), duration); }

Tween scale_y(TweenSystem& s, GameObject& o, float to, float duration) {
    auto e = on_object(o, duration);
    e.channel = TweenSystem::Channel::ScaleY;
    e.from.x = o.local_scale().y;
    e.to.x = to;
    return s.add(std::move(e));
}

Tween rotate(TweenSystem& s, GameObject& o, Quat to, float duration) {
    auto e = on_object(o, duration);
    e.channel = TweenSystem::Channel::Rotation;
    const Quat from = o.rotation();
    e.from = {from.x, from.y, from.z, from.w};
    e.to = {to.x, to.y, to.z, to.w};
    return s.add(std::move(e));
}

namespace {
TweenSystem::Entry on_storage(void* storage, GameObject* owner, float duration) {
    TweenSystem::Entry e;
    e.target = storage;
    e.owner = owner;
    e.storage = storage;
    e.duration = duration;
    return e;
}
} // namespace

Tween color(TweenSystem& s, Color& c, GameObject* owner, Color to, float duration) {
    auto e = on_storage(&c, owner, duration);
    e.channel = TweenSystem::Channel::Rgb;
    e.from = {c.r, c.g, c.b, 0};
    e.to = {to.r, to.g, to.b, 0};
    return s.add(std::move(e));
}

Tween fade(TweenSystem& s, Color& c, GameObject* owner, float to, float duration) {
    // The alpha is its own channel: kill_target(&color) stops colour and fade together.
    auto e = on_storage(&c, owner, duration);
    e.channel = TweenSystem::Channel::Alpha;
    e.from.x = c.a;
    e.to.x = to;
    return s.add(std::move(e));
}

Tween value(TweenSystem& s, float& v, GameObject* owner, float to, float duration) {
    auto e = on_storage(&v, owner, duration);
    e.channel = TweenSystem::Channel::Value;
    e.from.x = v;
    e.to.x = to;
    return s.add(std::move(e));
}

} // namespace tween
} // namespace vorla::engine
