#pragma once
#include "engine/component.h"
#include "engine/routine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace vorla::engine {

class Component;

// Owns every running routine and resumes them at the frame's moments. A routine that is
// stopped while it runs is only marked; its frame is destroyed when it next suspends, so
// no coroutine frame is ever destroyed under its own feet.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    void start(Component& owner, std::string_view name, Routine routine, double now);
    void stop(const Component& owner, std::string_view name);
    void stop_all(const Component& owner);
    // Stops every routine whose owner `which` picks (the components of a recycled copy).
    template <typename Which>
    void stop_where(Which which);

    void resume_fixed_step();
    void resume_due(double now);
    // `finished` says whether a tween is over; `overshoot` how far past its end the step that
    // ended it ran (0 for one killed).
    void resume_tween_waiters(bool (*finished)(void*, std::uint64_t), double (*overshoot)(void*, std::uint64_t),
                              void* tweens);
    // Whether a routine began waiting on a tween since the last call (the tween may be gone).
    bool take_new_tween_waits();
    void resume_end_of_frame();
    // Frees entries that ended or were stopped.
    void sweep();

    std::size_t running_count() const;
    std::size_t running_count(const Component& owner, std::string_view name) const;

    // The clock that waits are measured against, for the awaiters.
    double now() const { return now_; }
    void set_now(double now) { now_ = now; }
    // The moment the running routine's last wait was due (now outside a routine), and how far
    // the clock is past it: what a tween it launches has already run of its length.
    double timeline() const { return depth_ > 0 ? timeline_ : now_; }
    double lateness() const { return depth_ > 0 ? std::max(0.0, now_ - timeline_) : 0.0; }

private:
    friend struct detail::WaitAwaiter;
    void resume(RoutineEntry& entry);
    void finish(RoutineEntry& entry);
    void note_wait(RoutineEntry& entry);
    std::vector<RoutineEntry*>& waiting_for(WaitKind kind);
    template <typename Pred, typename When>
    void resume_where(WaitKind kind, Pred pred, When when);

    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    // For each kind of wait, the routines that may be waiting so: a pass looks at these alone.
    // One that has since resumed or ended is dropped at the next pass, or the sweep.
    std::array<std::vector<RoutineEntry*>, 4> waiting_;
    std::vector<RoutineEntry*> due_;
    std::uint64_t next_serial_ = 0;
    bool new_tween_waits_ = false;
    bool any_dead_ = false; // an entry ended or was stopped since the last sweep
    // No wait for seconds ends before this (it may be early: then a pass finds nothing due).
    double next_wake_ = 0;
    double now_ = 0;
    double timeline_ = 0;
    int depth_ = 0; // routines running, one inside another's start
};

template <typename Which>
void Scheduler::stop_where(Which which) {
    for (auto& entry : entries_) {
        if (entry->dead || !which(*entry->owner)) continue;
        entry->stopped = true;
        if (!entry->running) finish(*entry);
    }
}

// The scheduler the awaiters of the running routine report to.
Scheduler*& current_scheduler();

} // namespace vorla::engine
