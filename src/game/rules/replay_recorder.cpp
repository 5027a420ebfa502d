/*
 * Builds one game's replay: begin clears the previous one and switches recording on, drag appends
 * while it is on, and end switches it off and encodes the result, so a second end returns empty
 * text.
 */
#include "game/rules/replay_recorder.h"

#include "game/rules/rules_version.h"

#include <algorithm>
#include <limits>

namespace vorla::game {

void replay_recorder::begin(std::uint64_t seed, int start_best, std::uint64_t scene_hash, std::uint64_t first_step) {
    replay_ = {};
    replay_.rules_version = rules_version;
    replay_.scene_hash = scene_hash;
    replay_.seed = seed;
    replay_.start_best = start_best;
    first_step_ = first_step;
    on_ = true;
}

std::uint32_t replay_recorder::since_start(std::uint64_t step) const {
    // An earlier step counts as 0, as the unsigned subtraction would wrap; from first step 100,
    // step 130 gives 30.
    const std::uint64_t steps = step > first_step_ ? step - first_step_ : 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, std::numeric_limits<std::uint32_t>::max()));
}

void replay_recorder::drag(int quarters, std::uint64_t step) {
    if (on_) replay_.drags.push_back({since_start(step), quarters});
}

std::string replay_recorder::end(int score, std::uint64_t step) {
    if (!on_) return {};
    on_ = false;
    replay_.score = score;
    replay_.end_step = since_start(step);
    return replay::to_base64(replay::encode(replay_));
}

} // namespace vorla::game
