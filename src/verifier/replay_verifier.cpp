/*
 * Checks a claimed score by playing its replay again on the verifier's own scene and comparing the
 * results. A call to verify decodes the text, tests the replay's header values against the rules
 * version, the scene and the caller's limits, and only then pays for the simulation. The first
 * test that fails decides the status and the reason returned. The scene is set at construction and
 * only read afterwards, and the CPU clock is per thread.
 */
#include "verifier/replay_verifier.h"

#include "app/headless/replay_run.h"
#include "engine/scene.h"
#include "game/rules/rules_version.h"
#include "replay/replay.h"
#include "scene/scene_file.h"

#include <fmt/format.h>

#include <ctime>
#include <utility>

namespace vorla::verifier {

namespace {

using Status = Verdict::Status;

// CPU this thread has used: the budget counts the replay's own work, not its neighbours'.
std::chrono::nanoseconds thread_cpu() {
    timespec t{};
    // Only differences between two readings on the same thread mean anything, so a budget's start
    // and its checks must share one.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// How often, in fixed steps, the CPU budget is looked at (a clock read is not free).
constexpr std::uint64_t budget_check_every = 64;

} // namespace

const char* to_string(Verdict::Status status) {
    switch (status) {
    case Status::verified: return "verified";
    case Status::malformed: return "malformed";
    case Status::too_long: return "too_long";
    case Status::unknown_scene: return "unknown_scene";
    case Status::unknown_rules: return "unknown_rules";
    case Status::score_mismatch: return "score_mismatch";
    case Status::start_best_too_low: return "start_best_too_low";
    case Status::over_budget: return "over_budget";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new status lacks its word.
    return "unknown";
}

ReplayVerifier::ReplayVerifier(const std::filesystem::path& scene_file) : scene_(scene::load_scene(scene_file)) {}

ReplayVerifier::ReplayVerifier(scene::SceneData scene) : scene_(std::move(scene)) {}

Verdict ReplayVerifier::verify(std::string_view replay_base64, int claimed_score, int min_start_best,
                               const Limits& limits) const {
    replay::Replay r;
    try {
        // Only FormatError becomes a verdict; other exceptions reach the caller.
        r = replay::decode(replay::from_base64(replay_base64));
    } catch (const replay::FormatError& e) {
        return {Status::malformed, 0, 0, e.what()};
    }
    // Starts as verified, so each refusal below must set the status before it returns. The score
    // stays 0 until a game has been played to its end.
    Verdict v{Status::verified, 0, r.start_best, {}};
    if (r.rules_version != game::rules_version) {
        v.status = Status::unknown_rules;
        v.reason = fmt::format("replay of rules version {}; this server plays version {}", r.rules_version,
                               game::rules_version);
        return v;
    }
    if (r.scene_hash != scene_.tunables_hash) {
        v.status = Status::unknown_scene;
        v.reason =
            fmt::format("replay of scene {:016x}; this server plays scene {:016x}", r.scene_hash, scene_.tunables_hash);
        return v;
    }
    const double step = engine::SceneSettings{}.fixed_step;
    // At a step of 0.02 s, an end_step of 3000 gives 60 s.
    const double seconds = static_cast<double>(r.end_step) * step;
    if (seconds > limits.max_game_seconds) {
        v.status = Status::too_long;
        v.reason =
            fmt::format("replay of {:.0f} s is longer than the {:.0f} s allowed", seconds, limits.max_game_seconds);
        return v;
    }
    if (r.start_best < min_start_best) {
        v.status = Status::start_best_too_low;
        v.reason =
            fmt::format("replay started from a best of {}, below the {} on record", r.start_best, min_start_best);
        return v;
    }

    const auto cpu_start = thread_cpu();
    const auto within_budget = [&](std::uint64_t steps) {
        // The clock is read at steps 0, 64, 128 and so on; steps between pass unread, so an
        // overrun is noticed up to 64 steps late.
        return steps % budget_check_every != 0 || thread_cpu() - cpu_start <= limits.cpu;
    };
    const headless::ReplayOutcome played = headless::play_replay(scene_, r, nullptr, within_budget);
    // Tested before `ended`, so that a game cut short by the budget is not reported as a score
    // mismatch.
    if (played.stopped) {
        v.status = Status::over_budget;
        v.reason = fmt::format("replay took more than its {} ms of CPU", limits.cpu.count());
        return v;
    }
    // The game ends by the step the replay says it did, or the replay does not hold.
    if (!played.ended) {
        v.status = Status::score_mismatch;
        v.reason = fmt::format("replay's game had not ended at its step {}", r.end_step);
        return v;
    }
    v.score = played.score;
    // The played score must match both the claim and the replay's own record. Played 120, claimed
    // 120, recorded 130 is a mismatch whose reason names 130; with 125 claimed it names 125.
    if (v.score != claimed_score || v.score != r.score) {
        v.status = Status::score_mismatch;
        v.reason = fmt::format("replay plays to {}, not the {} claimed", v.score,
                               v.score != claimed_score ? claimed_score : r.score);
        return v;
    }
    v.reason = fmt::format("replay plays to {}", v.score);
    return v;
}

} // namespace vorla::verifier
