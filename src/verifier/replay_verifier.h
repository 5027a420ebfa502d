#pragma once
#include "scene/scene_data.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorla::verifier {

struct Limits {
    double max_game_seconds;       // a replay longer than this is refused before playing
    std::chrono::milliseconds cpu; // CPU budget for one replay; over it: refused
};

struct Verdict {
    enum class Status {
        verified,
        malformed,
        too_long,
        unknown_scene,
        unknown_rules,
        score_mismatch,
        start_best_too_low,
        over_budget
    };
    Status status;
    int score = 0;      // the score the replay gave (when it played)
    int start_best = 0; // the start best recorded in the replay
    std::string reason; // one line for the client and the log
};

// "verified", "malformed", ...: the status as a word for logs and counters.
const char* to_string(Verdict::Status status);

// Plays replays on one scene. Callable from several threads at once: each call plays in a
// scene, store and trace of its own, and the game's single instances are per thread.
class ReplayVerifier {
public:
    explicit ReplayVerifier(const std::filesystem::path& scene_file); // throws with a clear message
    explicit ReplayVerifier(scene::SceneData scene);

    // Whether `replay_base64` plays to exactly `claimed_score`, from a start best no lower than
    // `min_start_best`, within `limits`.
    Verdict verify(std::string_view replay_base64, int claimed_score, int min_start_best, const Limits& limits) const;

private:
    scene::SceneData scene_;
};

} // namespace vorla::verifier
