#include "engine/scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vorla::engine {

Scheduler*& current_scheduler() {
    static thread_local Scheduler* current = nullptr;
    return current;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
    RoutineEntry* entry = h.promise().entry;
    Scheduler& scheduler = *current_scheduler();
    entry->wait = kind;
    entry->tween = tween;
    if (kind == WaitKind::Tween) scheduler.new_tween_waits_ = true;
    if (kind == WaitKind::Seconds) {
        entry->wake_time = scheduler.timeline() + seconds;
        scheduler.next_wake_ = std::min(scheduler.next_wake_, entry->wake_time);
    }
    scheduler.note_wait(*entry);
}

namespace {
std::uint8_t list_bit(WaitKind kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }
} // namespace

std::vector<RoutineEntry*>& Scheduler::waiting_for(WaitKind kind) {
    return waiting_[static_cast<std::size_t>(kind) - 1];
}

void Scheduler::note_wait(RoutineEntry& entry) {
    const std::uint8_t bit = list_bit(entry.wait);
    if (entry.listed & bit) return;
    entry.listed |= bit;
    waiting_for(entry.wait).push_back(&entry);
}

Scheduler::~Scheduler() {
    // Routines still suspended will not run to their end, so their frames are destroyed here,
    // which also destroys their locals.
    for (auto& entry : entries_)
        if (entry->handle) entry->handle.destroy();
}

void Scheduler::start(Component& owner, std::string_view name, Routine routine, double now) {
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = &owner;
    entry->name_storage = std::string(name);
    entry->handle = routine.release();
    entry->handle.promise().entry = entry.get();
    entry->serial = next_serial_++;
    RoutineEntry& ref = *entry;
    entries_.push_back(std::move(entry));
    // Started by a routine: on that routine's timeline.
    ref.resume_at = depth_ > 0 ? timeline_ : now;
    now_ = now;
    resume(ref);
}

void Scheduler::resume(RoutineEntry& entry) {
    Scheduler* outer = std::exchange(current_scheduler(), this);
    const double outer_timeline = std::exchange(timeline_, entry.resume_at);
    ++depth_;
    entry.wait = WaitKind::None;
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    --depth_;
    timeline_ = outer_timeline;
    current_scheduler() = outer;
    if (entry.stopped || entry.handle.done()) finish(entry);
}

void Scheduler::finish(RoutineEntry& entry) {
    if (entry.handle) entry.handle.destroy();
    entry.handle = {};
    entry.dead = true;
    entry.stopped = true;
    any_dead_ = true;
}

void Scheduler::stop(const Component& owner, std::string_view name) {
    for (auto& entry : entries_) {
        if (entry->dead || entry->owner != &owner || entry->name_storage != name) continue;
        entry->stopped = true;
        if (!entry->running) finish(*entry);
    }
}

void Scheduler::stop_all(const Component& owner) {
    for (auto& entry : entries_) {
        if (entry->dead || entry->owner != &owner) continue;
        entry->stopped = true;
        if (!entry->running) finish(*entry);
    }
}

// In start order, as a pass over every routine would find them; entries started during the
// pass are not looked at: they have just run their first step.
template <typename Pred, typename When>
void Scheduler::resume_where(WaitKind kind, Pred pred, When when) {
    std::vector<RoutineEntry*>& waiting = waiting_for(kind);
    const std::uint8_t bit = list_bit(kind);
    std::erase_if(waiting, [&](RoutineEntry* e) {
        if (!e->dead && e->wait == kind) return false;
        e->listed &= static_cast<std::uint8_t>(~bit);
        return true;
    });
    // Those that began waiting in the last pass come after those still waiting from before.
    const auto by_start = [](const RoutineEntry* a, const RoutineEntry* b) { return a->serial < b->serial; };
    if (!std::is_sorted(waiting.begin(), waiting.end(), by_start)) std::sort(waiting.begin(), waiting.end(), by_start);
    // The scratch list is taken, not shared: a pass never runs inside another, but if it did
    // it would get a list of its own.
    std::vector<RoutineEntry*> due;
    due.swap(due_);
    for (RoutineEntry* entry : waiting)
        if (!entry->running && pred(*entry)) due.push_back(entry);
    for (RoutineEntry* entry : due) {
        // An earlier routine of this pass may have stopped this one, or re-armed its wait.
        if (entry->dead || entry->running || !pred(*entry)) continue;
        entry->resume_at = when(*entry);
        resume(*entry);
    }
    due.clear();
    due_.swap(due);
}

void Scheduler::resume_fixed_step() {
    resume_where(
        WaitKind::FixedStep, [](const RoutineEntry& e) { return e.wait == WaitKind::FixedStep; },
        [this](const RoutineEntry&) { return now_; });
}

void Scheduler::resume_due(double now) {
    now_ = now;
    if (next_wake_ > now + 1e-6) return;
    // Worked out again over the waits left; those that wait anew on the way lower it.
    next_wake_ = std::numeric_limits<double>::infinity();
    resume_where(
        WaitKind::Seconds,
        [this, now](const RoutineEntry& e) {
            if (e.wait != WaitKind::Seconds) return false;
            if (e.wake_time <= now + 1e-6) return true;
            next_wake_ = std::min(next_wake_, e.wake_time);
            return false;
        },
        [](const RoutineEntry& e) { return e.wake_time; });
}

bool Scheduler::take_new_tween_waits() { return std::exchange(new_tween_waits_, false); }

void Scheduler::resume_tween_waiters(bool (*finished)(void*, std::uint64_t), double (*overshoot)(void*, std::uint64_t),
                                     void* tweens) {
    resume_where(
        WaitKind::Tween, [&](const RoutineEntry& e) { return e.wait == WaitKind::Tween && finished(tweens, e.tween); },
        [&](const RoutineEntry& e) { return now_ - overshoot(tweens, e.tween); });
}

void Scheduler::resume_end_of_frame() {
    resume_where(
        WaitKind::EndOfFrame, [](const RoutineEntry& e) { return e.wait == WaitKind::EndOfFrame; },
        [this](const RoutineEntry&) { return now_; });
}

void Scheduler::sweep() {
    if (!std::exchange(any_dead_, false)) return;
    // None of the lists may keep an entry that is freed.
    for (auto& waiting : waiting_) std::erase_if(waiting, [](const RoutineEntry* e) { return e->dead && !e->running; });
    std::erase_if(entries_, [this](const std::unique_ptr<RoutineEntry>& e) {
        // One stopped while it runs is freed at a later sweep.
        any_dead_ = any_dead_ || (e->dead && e->running);
        return e->dead && !e->running;
    });
}

// Suspended routines count too: an entry counts until it is dead, whatever it waits for.
std::size_t Scheduler::running_count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
}

std::size_t Scheduler::running_count(const Component& owner, std::string_view name) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return !e->dead && e->owner == &owner && e->name_storage == name; });
}

} // namespace vorla::engine
