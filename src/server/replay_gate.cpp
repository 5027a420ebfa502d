#include "server/replay_gate.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <limits>

namespace vorla::server {
namespace {

using leaderboard_store::Reply;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

ReplayGate::Refused busy(std::string_view why) {
    constexpr int wait = 5;
    return {Reply::error(503, fmt::format("replays cannot be checked just now ({}); retry in {} s", why, wait)), wait};
}

ReplayGate::Refused refused(std::string reason) { return {Reply::error(422, std::move(reason))}; }

} // namespace

ReplayGate::ReplayGate(ReplayCheckOptions options, leaderboard_store::RecordStore& store, StoreLock store_lock)
    : options_(std::move(options)), store_(store), store_lock_(std::move(store_lock)), verifier_(options_.scene),
      cpu_by_install_(options_.cpu_ms_per_install / 60.0, options_.cpu_ms_per_install),
      pool_(options_.threads, options_.max_waiting) {}

bool ReplayGate::concerns(const leaderboard_store::RecordWrite& write) {
    if (write.replay) return true;
    if (!write.score || *write.score == 0) return false;
    Refusal refusal;
    auto held = held_best(write, refusal);
    // A store that cannot say is asked again by the check, which answers its fault.
    return !held || -*write.score > *held;
}

void ReplayGate::check(leaderboard_store::RecordWrite write, std::string install, std::function<void(Refusal)> done) {
    pool_.submit({[this, write = std::move(write), install = std::move(install), done](std::size_t) {
                      Refusal refusal;
                      try {
                          refusal = check_now(write, install);
                      } catch (const std::exception& e) {
                          refusal = Refused{Reply::error(500, fmt::format("the replay check failed: {}", e.what()))};
                      }
                      done(std::move(refusal));
                  },
                  // The list is built in order: the job above has its copy before this move.
                  [done = std::move(done)](std::string_view why) { done(busy(why)); }});
}

ReplayGate::Refusal ReplayGate::check_now(const leaderboard_store::RecordWrite& write, const std::string& install) {
    Refusal refusal;
    auto held = held_best(write, refusal);
    if (!held) return refusal;
    const std::int64_t claimed = write.score ? -*write.score : *held;
    // Keeping or lowering a best needs no proof; any replay kept must still be a true one.
    if (!write.replay) {
        if (claimed <= *held) return std::nullopt;
        return refused("a new best needs the replay of its game");
    }
    return play(*write.replay, claimed, *held, install);
}

// The best the record holds (0 for a record not yet made), or nothing with the refusal set.
std::optional<std::int64_t> ReplayGate::held_best(const leaderboard_store::RecordWrite& write, Refusal& refusal) {
    try {
        auto lock = store_lock_();
        auto record = store_.find(write.app, write.id);
        return record ? -record->score : 0;
    } catch (const leaderboard_store::StoreUnavailable& e) {
        refusal = Refused{Reply::error(503, e.what()), 1};
    } catch (const leaderboard_store::StoreError& e) {
        refusal = Refused{Reply::error(500, e.what())};
    }
    return std::nullopt;
}

ReplayGate::Refusal ReplayGate::play(const std::string& replay, std::int64_t score, std::int64_t held,
                                     const std::string& install) {
    // The whole bound per replay is taken first, and what it did not use given back after.
    // No game reaches a score past what the game counts in.
    if (score > std::numeric_limits<int>::max()) return refused("no game reaches this score");
    const double bound = options_.cpu_ms_per_replay;
    if (auto wait = cpu_by_install_.take(install, RateLimiter::Clock::now(), bound))
        return Refused{
            Reply::error(429, fmt::format("this install has had its share of replay checks; retry in {} s", *wait)),
            *wait};
    verifier::Limits limits;
    limits.max_game_seconds = options_.max_game_minutes * 60;
    limits.cpu = std::chrono::milliseconds(static_cast<std::int64_t>(bound));
    const double start = thread_cpu_ms();
    auto verdict =
        verifier_.verify(replay, static_cast<int>(score),
                         static_cast<int>(std::min<std::int64_t>(held, std::numeric_limits<int>::max())), limits);
    cpu_by_install_.give_back(install, std::max(0.0, bound - (thread_cpu_ms() - start)));
    if (verdict.status == verifier::Verdict::Status::verified) return std::nullopt;
    return refused(fmt::format("the replay does not back this score: {}", verdict.reason));
}

} // namespace vorla::server
