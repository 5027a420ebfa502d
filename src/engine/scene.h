#pragma once
#include "engine/game_object.h"
#include "engine/hook_list.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/tween.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla::engine {

class PointerHandler;

// A recipe for a copy of an object: builds components and children on a fresh root.
// A recipe with `reset` can have its copies recycled: a copy put aside by Scene::recycle is
// taken again by the next instantiate, with every object's transform, active flag and
// components' enabled flags as the build left them; `reset` then restores what else the
// build set up (fields of its components, children the copy lost on the way).
struct ObjectTemplate {
    std::string name;
    std::function<void(GameObject& root)> build;
    std::function<void(GameObject& root)> reset = nullptr;
};

struct SceneSettings {
    double fixed_step = 0.02;
    // A frame longer than this (a stall, a debugger) counts as this long.
    double max_frame = 0.5;
};

// The running scene: owns the objects and drives the frame.
//
// The game runs in fixed steps of game time; a frame runs as many as its time holds (a
// long frame is many ordinary steps) and draws what moves between the last two.
// One frame, in order (the backend does step 1 before frame() and steps 5 and 6 after):
//  1. platform events (pointer, keys, focus, queued completions)
//  2. fixed steps, each: first frames of new components, fixed callbacks, routines waiting
//     for a fixed step, tweens and routines whose seconds have passed (to the step's end),
//     triggers swept over the step, then routines waiting on a tween that ended in it
//  3. every-frame callbacks, then routines waiting on a tween killed since the last step
//  4. destroyed objects are freed
//  5. render, at interpolation() of the way between the last two steps
//  6. routines waiting for the end of the frame resume
class Scene {
public:
    explicit Scene(SceneSettings settings = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject& create(std::string name, GameObject* parent = nullptr);

    // While a Build is alive, new components wait to be created until the Build ends, so a
    // whole tree (a loaded scene, a template copy) is wired before any of it wakes up.
    class Build {
    public:
        explicit Build(Scene& scene) : scene_(scene) { ++scene_.building_; }
        ~Build();
        Build(const Build&) = delete;
        Build& operator=(const Build&) = delete;

    private:
        Scene& scene_;
    };
    GameObject& instantiate(const ObjectTemplate& recipe, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    // Gone from every list at once (no more callbacks, routines, tweens or contacts);
    // freed at the end of the frame.
    void destroy(GameObject& object);
    // Gone from every list at once as by destroy, but kept for the next instantiate of the
    // recipe it was made from, which then makes no new objects. A copy of a recipe without
    // `reset` (or no copy of a recipe at all) is destroyed.
    void recycle(GameObject& root);
    // Several copies at once (a row of tiles): one pass over the routines and the tweens.
    void recycle(std::span<GameObject* const> roots);
    // Copies put aside for a recipe, waiting to be taken again.
    std::size_t recycled_count(const ObjectTemplate& recipe) const;
    GameObject* find(std::string_view name) const;
    // In creation order (a recycled copy taken again counts as made then).
    const std::vector<std::unique_ptr<GameObject>>& objects() const {
        sort_reborn();
        return objects_;
    }

    void frame(double dt);
    void end_of_frame();

    // Platform events.
    void pointer_down(Vec2 point);
    void pointer_drag(Vec2 delta);
    void pointer_up();
    // Where the pointer last went down, on the canvas: for a control made of parts.
    Vec2 pointer_down_point() const { return pointer_down_point_; }
    void set_focus(bool focused);
    void press_back() { back_pressed_ = true; }
    bool back_pressed() const { return back_pressed_; }

    // Seconds of game time since the scene loaded (the fixed step's time inside a step).
    double time() const { return time_; }
    double fixed_step() const { return settings_.fixed_step; }
    // The clock a routine's wait counts from: the step's time inside a step; between steps,
    // the last step's, not the frame's. So a wait begun by a touch or a first frame ends in
    // the same step whatever the frame rate, and never later than the frame's own clock says.
    double routine_time() const { return in_step_ ? time_ : static_cast<double>(fixed_count_) * settings_.fixed_step; }
    // Game time the current frame advanced by.
    double delta() const { return delta_; }
    // How far the frame's time is past the last fixed step, in steps (0 to 1): where to
    // draw moving objects between the last two steps.
    float interpolation() const;
    // Fixed steps run so far; the step a change belongs to (the one running, or the next).
    std::uint64_t steps_done() const { return fixed_count_; }
    std::uint64_t motion_step() const { return in_step_ ? fixed_count_ : fixed_count_ + 1; }
    bool in_fixed_step() const { return in_step_; }
    std::uint64_t frame_count() const { return frame_count_; }

    Random& random() { return random_; }
    TweenSystem& tweens() { return tweens_; }
    Scheduler& scheduler() { return scheduler_; }
    Physics& physics() { return physics_; }

    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // Pointer targets are found through this; the widget layer registers them.
    using PointerHitTest = std::function<PointerHandler*(Vec2 point)>;
    void set_pointer_hit_test(PointerHitTest test) { hit_test_ = std::move(test); }

    // The screen the interface is laid out on; the platform sets it before each frame.
    const ScreenArea& screen() const { return screen_; }
    void set_screen(const ScreenArea& screen) { screen_ = screen; }

    // Called by GameObject when components or activity change.
    void component_added(Component& component);
    void activity_changed(GameObject& root);

private:
    template <typename F>
    void for_each_live(F f);
    void run_first_frames();
    void run_fixed_updates();
    void run_updates();
    void fixed_step_once();
    void resume_tween_waiters();
    void free_destroyed();
    void refresh_subtree(GameObject& root);
    void refresh(Component& c);
    void set_live(Component& c, bool live);
    // Remembers a change made while building, for wake_built().
    void mark_built(GameObject& object, bool subtree);
    // Creates and enables what the ended build made or changed, as a walk of the whole
    // scene would: roots in creation order, each tree from the top down.
    void wake_built();
    void collect_woken(GameObject& object, bool whole, std::vector<Component*>& out);
    // Recycling: a copy leaves every list; a copy is taken again as a fresh one would be made.
    void retire(GameObject& object);
    GameObject& reuse(GameObject& root, const ObjectTemplate& recipe, Vec3 position, Quat rotation, GameObject* parent);
    static void keep_as_made(GameObject& root);
    // Objects taken again, and those made since, go back to creation order when the list is
    // next looked at: a headless game, which never looks, never pays for it.
    void sort_reborn() const;

    SceneSettings settings_;
    mutable std::vector<std::unique_ptr<GameObject>> objects_; // put in order on demand
    std::vector<GameObject*> doomed_;
    // Components that became live and have not had their first frame yet.
    std::vector<Component*> unstarted_;
    std::vector<Component*> starting_; // the room of the last batch of first frames, reused
    // Live components with an every-frame or a fixed-step hook.
    HookList updaters_;
    HookList fixed_updaters_;
    // Objects changed while building, and the room of the lists that wake them.
    std::vector<GameObject*> built_;
    std::vector<GameObject*> wake_roots_;
    std::vector<Component*> woken_;
    // Recycled copies by the recipe they were made from.
    std::unordered_map<const ObjectTemplate*, std::vector<GameObject*>> recycled_;
    mutable bool reborn_ = false; // a copy was taken again since the list was last in order
    std::uint64_t next_serial_ = 0;
    Scheduler scheduler_;
    TweenSystem tweens_;
    Physics physics_;
    Random random_;
    PointerHitTest hit_test_;
    ScreenArea screen_;
    PointerHandler* dragging_ = nullptr;
    Vec2 pointer_down_point_{0};
    Component* dragged_component_ = nullptr; // the component that is dragging_, if it is one
    double time_ = 0;
    double delta_ = 0;
    std::uint64_t frame_count_ = 0;
    int target_frame_rate_ = -1;
    int building_ = 0;
    std::uint64_t fixed_count_ = 0;
    double frame_time_ = 0;
    bool in_step_ = false;
    bool back_pressed_ = false;
    bool quit_requested_ = false;
};

// Receives the pointer on a widget (the touch surface).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void on_pointer_down() {}
    // Pointer movement since the last event, in screen pixels.
    virtual void on_drag(Vec2 /*delta*/) {}
};

} // namespace vorla::engine
