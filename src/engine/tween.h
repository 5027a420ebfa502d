#pragma once
#include "engine/ease.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla::engine {

class GameObject;
class TweenSystem;
enum class Axis : std::uint8_t { X, Y, Z };

// A handle to a tween: configure it right after launching, or co_await it in a routine to
// wait for its completion (a killed tween also ends the wait). A handle to a tween that is
// gone does nothing.
class Tween {
public:
    Tween() = default;
    Tween(TweenSystem* system, std::uint64_t serial) : system_(system), serial_(serial) {}

    Tween& ease(Ease ease);
    Tween& id(std::string_view id);
    // Plays forward and back for ever: start → end → start → ...
    Tween& yoyo_forever();

    bool active() const;
    std::uint64_t serial() const { return serial_; }

    friend detail::WaitAwaiter operator co_await(const Tween& tween) { return {WaitKind::Tween, 0, tween.serial_}; }

private:
    TweenSystem* system_ = nullptr;
    std::uint64_t serial_ = 0;
};

// Tweens advance by the scene's fixed steps. Each drives one channel of one
// target (one position axis, a scale, a rotation, an RGB colour, an alpha) and holds its
// owner object weakly: destroying the owner kills the tween without a further step.
class TweenSystem {
public:
    using Apply = std::function<void(float progress)>;

    // Generic launch: apply(progress) with progress the eased 0..1 (back overshoots).
    // `target` identifies what is driven, for kill_target; `owner` is the object whose
    // destruction kills the tween (may be null).
    Tween launch(const void* target, GameObject* owner, float duration, Apply apply);

    void advance(float dt);
    // The advance of fixed step `step` of a scene: a tween may leave its channel unwritten
    // while nobody looks at its object (see settle).
    void advance_in_step(float dt, std::uint64_t step);
    // Writes the channels that the steps since the object was last looked at left unwritten,
    // with the values and the pose before the last step that writing them in each step would
    // have left. The object calls it before anything reads or changes it.
    // `position_only`: only the tweens of a position axis, for a read of its position.
    void settle(GameObject& object, bool position_only = false);
    void kill(std::string_view id);
    void kill_target(const void* target);
    void kill_owner(const GameObject* owner);
    // Kills every tween whose owner `which` picks (the objects of a recycled copy).
    template <typename Which>
    void kill_owners_where(Which which) {
        for (auto& e : entries_)
            if (!e.done && e.owner && which(*e.owner)) end(e);
    }
    bool finished(std::uint64_t serial) const;
    // How far past its length a tween that ran to its end in the last advance had run (0 for
    // any other): a routine waiting on it goes on from the moment it was due.
    double overshoot(std::uint64_t serial) const;
    // Whether a tween has ended or been killed since the last call: routines waiting on
    // tweens need a look only then.
    bool take_ended();
    std::size_t active_count() const;
    std::size_t active_count(const void* target) const;

    // Alphas and other float channels move only on steps; to draw them between the last two,
    // a tween keeps the value a channel had before the last advance first changed it.
    void keep_previous(const float& channel);
    // The channel as of `alpha` of the way from before the last advance to now.
    float interpolated(const float& channel, float alpha) const;

    // What a tween drives. Each kind writes its channel straight from a typed record; only a
    // tween launched with an apply function of its own pays for the call through it.
    enum class Channel : std::uint8_t { Custom, Axis, Scale, ScaleY, Rotation, Rgb, Alpha, Value };
    struct Entry {
        std::uint64_t serial = 0;
        const void* target = nullptr;
        GameObject* owner = nullptr;
        float duration = 0;
        // Frames' float steps summed in float drift a frame late over a second or two.
        double elapsed = 0;
        Ease ease = default_ease;
        Channel channel = Channel::Custom;
        std::uint8_t axis = 0;
        bool yoyo = false;
        bool done = false;
        // Its channel is left unwritten since step `deferred_since` (its object is marked
        // moved once). `looked` counts the times its object was looked at in the very step it
        // was left: after two (the ball's hop, read by every step's triggers, not a new tile's
        // first bounds) it is written at once.
        bool deferred = false;
        std::uint8_t looked = 0;
        std::uint64_t deferred_since = 0;
        std::uint64_t advanced_step = 0; // the step of its last advance
        double elapsed_before = 0;       // as of the advance before that
        // The start and end of the channel: a position axis or a y scale in x, a scale in
        // xyz, an RGB colour in xyz, a rotation as a quaternion (x, y, z, w), an alpha or a
        // value in x.
        glm::vec4 from{0};
        glm::vec4 to{0};
        // The object driven (transform channels) or the storage (colours, alphas, values).
        GameObject* object = nullptr;
        void* storage = nullptr;
        std::string id;
        Apply apply;
    };
    // Typed launch, for the tween kinds below.
    Tween add(Entry entry);

private:
    friend class Tween;
    Entry* find(std::uint64_t serial);
    const Entry* find(std::uint64_t serial) const;
    void run(float dt);
    void step(Entry& e, float dt);
    static float progress(const Entry& e, double elapsed);
    // Whether the step may leave the channel unwritten: a position axis across the world's z
    // written in place, or a scale whose triggers' reach along z the physics can bound.
    bool defer(Entry& e);
    void settle_all();
    static void write(const Entry& e, double elapsed, GameObject::Pose& pose);
    void apply(Entry& e, float progress);
    void end(Entry& e);

    // In launch order, so sorted by serial; records by value, so a launch allocates nothing
    // once the list has grown to the game's need.
    std::vector<Entry> entries_;
    std::uint64_t next_serial_ = 1;
    bool any_ended_ = false;
    // The fixed step being advanced (0 outside one: every channel is written at once), and
    // whether a tween has left its channel unwritten since every channel was last written.
    std::uint64_t step_ = 0;
    bool any_deferred_ = false;
    std::vector<Entry*> settling_; // the room of a settle
    // Tweens that ran to their end in the last advance, with their overshoots.
    std::vector<std::pair<std::uint64_t, double>> overshoots_;
    // Channels changed in the last advance, with their values before it.
    std::vector<std::pair<const float*, float>> previous_;
};

// The tween kinds the game uses. Each captures its start value at launch. Transform tweens
// have the object as their target; colour, alpha and value tweens the storage they drive.
namespace tween {
Tween move_axis(TweenSystem&, GameObject& object, Axis axis, float to, float duration);
Tween scale(TweenSystem&, GameObject& object, Vec3 to, float duration);
Tween scale_uniform(TweenSystem&, GameObject& object, float to, float duration);
Tween scale_y(TweenSystem&, GameObject& object, float to, float duration);
// Shortest path to an absolute end rotation, in world space.
Tween rotate(TweenSystem&, GameObject& object, Quat to, float duration);
// RGB only, alpha untouched; `color` is the target's storage, owned by `owner`.
Tween color(TweenSystem&, Color& color, GameObject* owner, Color to, float duration);
// Alpha only.
Tween fade(TweenSystem&, Color& color, GameObject* owner, float to, float duration);
// A plain float channel (an opacity group's alpha, a fill amount).
Tween value(TweenSystem&, float& value, GameObject* owner, float to, float duration);
} // namespace tween

} // namespace vorla::engine
