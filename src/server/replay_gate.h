#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/tree_service.h"
#include "platform/database/worker_pool.h"
#include "server/rate_limiter.h"
#include "verifier/replay_verifier.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vorla::server {

struct ReplayCheckOptions {
    std::filesystem::path scene;       // the scene file replays are played on
    std::size_t threads = 2;           // replays checked at once, beside the event loops
    std::size_t max_waiting = 64;      // saves waiting beyond these are answered 503
    double max_game_minutes = 60;      // a replay of a longer game is refused
    double cpu_ms_per_replay = 5000;   // a replay that needs more is refused
    double cpu_ms_per_install = 20000; // an install's budget, refilled over a minute
};

// A save of a new best is stored only when its replay, played again on the server's copy of
// the scene, ends with exactly that score from a start best no lower than the one the record
// holds (a lower one gives an easier track). Replays are played on threads of their own with
// a bounded queue, each within a CPU bound and out of its install's CPU budget, so a flood of
// long replays holds neither the event loops nor more than its share of the checks.
class ReplayGate {
public:
    // Why a save may not be stored, and for a refusal that may pass later, when to ask again.
    struct Refused {
        leaderboard_store::Reply reply;
        int retry_after = 0; // seconds; 0: asking again gets the same answer
    };
    using Refusal = std::optional<Refused>;
    using StoreLock = std::function<std::unique_lock<std::mutex>()>;

    // Throws std::runtime_error when the scene cannot be read.
    ReplayGate(ReplayCheckOptions options, leaderboard_store::RecordStore& store, StoreLock store_lock);

    // Whether `write` carries a replay or may raise its record's best, so that it must be
    // checked first: a rename or a kept best goes on at once, even while checks queue.
    bool concerns(const leaderboard_store::RecordWrite& write);

    // Checks `write`, made by `install`, on a thread of the gate's; `done` gets nothing when it
    // may be stored, else the refusal, once (at once when too many checks are waiting).
    void check(leaderboard_store::RecordWrite write, std::string install, std::function<void(Refusal)> done);
    // The same on the caller's thread.
    Refusal check_now(const leaderboard_store::RecordWrite& write, const std::string& install);

private:
    std::optional<std::int64_t> held_best(const leaderboard_store::RecordWrite& write, Refusal& refusal);
    Refusal play(const std::string& replay, std::int64_t score, std::int64_t held, const std::string& install);

    ReplayCheckOptions options_;
    leaderboard_store::RecordStore& store_;
    StoreLock store_lock_;
    verifier::ReplayVerifier verifier_;
    RateLimiter cpu_by_install_;          // in CPU milliseconds
    platform::database::WorkerPool pool_; // last: its threads stop before the members they use go
};

} // namespace vorla::server
