#include "engine/tween.h"

#include "engine/game_object.h"
#include "engine/steady_math.h"

#include <algorithm>
#include <cmath>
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

Tween TweenSystem::launch(const void* target, GameObject* owner, float duration, Apply apply) {
    // Its owner is freed at the end of the frame: a handle to a tween that is already over.
    if (owner && owner->destroyed()) return Tween(this, next_serial_++);
    auto entry = std::make_unique<Entry>();
    entry->serial = next_serial_++;
    entry->target = target;
    entry->owner = owner;
    entry->duration = std::max(duration, 0.0f);
    entry->apply = std::move(apply);
    const auto serial = entry->serial;
    entries_.push_back(std::move(entry));
    return Tween(this, serial);
}

void TweenSystem::step(Entry& e, float dt) {
    e.elapsed += dt;
    if (e.duration <= 0) {
        e.apply(1);
        e.done = !e.yoyo;
        return;
    }
    if (e.yoyo) {
        // Time folds back and forth over 0..duration; the ease applies in both directions.
        const double cycle = std::fmod(e.elapsed, 2.0 * e.duration);
        const double t = cycle <= e.duration ? cycle / e.duration : 2 - cycle / e.duration;
        e.apply(evaluate(e.ease, static_cast<float>(t)));
        return;
    }
    // A frame that ends a hair short of the duration (rounding of the frame times) ends it.
    constexpr double slack = 1e-6;
    if (e.elapsed >= e.duration - slack) {
        e.apply(evaluate(e.ease, 1));
        e.done = true;
        return;
    }
    e.apply(evaluate(e.ease, static_cast<float>(e.elapsed / e.duration)));
}

void TweenSystem::advance(float dt) {
    previous_.clear();
    // Tweens launched by an apply (none today) would wait for the next frame.
    const std::size_t count = entries_.size();
    bool any_done = false;
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = *entries_[i];
        if (!e.done) step(e, dt);
        any_done = any_done || e.done;
    }
    if (!any_done) return;
    any_ended_ = true;
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->done; });
}

void TweenSystem::kill(std::string_view id) {
    if (id.empty()) return; // tweens without an id are not all one id
    for (auto& e : entries_)
        if (e->id == id) end(*e);
}

void TweenSystem::kill_target(const void* target) {
    for (auto& e : entries_)
        if (e->target == target) end(*e);
}

void TweenSystem::kill_owner(const GameObject* owner) {
    for (auto& e : entries_)
        if (e->owner == owner) end(*e);
}

void TweenSystem::end(Entry& e) {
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
                                     [](const std::unique_ptr<Entry>& e, std::uint64_t s) { return e->serial < s; });
    if (it == entries_.end() || (*it)->serial != serial) return nullptr;
    return (*it)->done ? nullptr : it->get();
}

const TweenSystem::Entry* TweenSystem::find(std::uint64_t serial) const {
    return const_cast<TweenSystem*>(this)->find(serial);
}

bool TweenSystem::finished(std::uint64_t serial) const { return find(serial) == nullptr; }

std::size_t TweenSystem::active_count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->done; });
}

std::size_t TweenSystem::active_count(const void* target) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return !e->done && e->target == target; });
}

namespace tween {

namespace {
// std::lerp lands exactly on b at t = 1, where a + (b - a) * t can miss by a few ulps.
float lerp(float a, float b, float t) { return std::lerp(a, b, t); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)}; }
} // namespace

Tween move_axis(TweenSystem& s, GameObject& o, Axis axis, float to, float duration) {
    const int i = static_cast<int>(axis);
    const float from = o.position()[i];
    return s.launch(&o, &o, duration, [&o, i, from, to](float p) {
        Vec3 pos = o.position();
        pos[i] = lerp(from, to, p);
        o.set_position(pos);
    });
}

Tween scale(TweenSystem& s, GameObject& o, Vec3 to, float duration) {
    const Vec3 from = o.local_scale();
    return s.launch(&o, &o, duration, [&o, from, to](float p) { o.set_local_scale(lerp(from, to, p)); });
}

Tween scale_uniform(TweenSystem& s, GameObject& o, float to, float duration) { return scale(s, o, Vec3(to), duration); }

Tween scale_y(TweenSystem& s, GameObject& o, float to, float duration) {
    const float from = o.local_scale().y;
    return s.launch(&o, &o, duration, [&o, from, to](float p) {
        Vec3 scale = o.local_scale();
        scale.y = lerp(from, to, p);
        o.set_local_scale(scale);
    });
}

Tween rotate(TweenSystem& s, GameObject& o, Quat to, float duration) {
    const Quat from = o.rotation();
    return s.launch(&o, &o, duration,
                    // The shortest path may arrive at -to, the same turn: end on `to` itself.
                    [&o, from, to](float p) { o.set_rotation(p == 1 ? to : steady::slerp(from, to, p)); });
}

Tween color(TweenSystem& s, Color& c, GameObject* owner, Color to, float duration) {
    const Color from = c;
    return s.launch(&c, owner, duration, [&c, from, to](float p) {
        c.r = lerp(from.r, to.r, p);
        c.g = lerp(from.g, to.g, p);
        c.b = lerp(from.b, to.b, p);
    });
}

Tween fade(TweenSystem& s, Color& c, GameObject* owner, float to, float duration) {
    const float from = c.a;
    // The alpha is its own channel: kill_target(&color) stops colour and fade together.
    return s.launch(&c, owner, duration, [&s, &c, from, to](float p) {
        s.keep_previous(c.a);
        c.a = lerp(from, to, p);
    });
}

Tween value(TweenSystem& s, float& v, GameObject* owner, float to, float duration) {
    const float from = v;
    return s.launch(&v, owner, duration, [&s, &v, from, to](float p) {
        s.keep_previous(v);
        v = lerp(from, to, p);
    });
}

} // namespace tween
} // namespace vorla::engine
