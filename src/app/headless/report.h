#pragma once
#include "scene/scene_data.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace vorla::headless {

// One game as the runner saw it.
struct GameRecord {
    std::string reason;
    int score = 0;
    int row = 0;
    double started = 0; // the first hop
    double ended = 0;
    std::string skill; // the bot's skill level, "" for a player's game
};

// What the balance report needs of any number of games, as running totals: counts by
// score, by whole second of play and by landing, never the games themselves, so a batch of
// 100,000 games takes no more memory than one of 100 (the maps grow only with the number
// of distinct scores, lengths, levels and kinds).
class BalanceTotals {
public:
    // A landing, at the score level its row was built at (the level its kinds were drawn at).
    void add_landing(int level, std::string_view type);
    void add_game(const GameRecord& game);
    void merge(const BalanceTotals& other);

    std::uint64_t games() const { return games_; }

    using Counts = std::map<int, std::uint64_t>; // value -> how many times

    struct Fates {
        std::map<std::string, std::uint64_t> reasons;
        Counts lengths; // whole seconds of play
        std::uint64_t games = 0;
    };

    const Counts& scores() const { return scores_; }
    const Fates& all() const { return all_; }
    const std::map<std::string, Fates>& by_skill() const { return by_skill_; }
    const std::map<int, std::map<std::string, std::uint64_t>>& landings() const { return landings_; }
    long long score_sum() const { return score_sum_; }

private:
    std::uint64_t games_ = 0;
    long long score_sum_ = 0;
    Counts scores_;
    Fates all_;
    std::map<std::string, Fates> by_skill_;
    std::map<int, std::map<std::string, std::uint64_t>> landings_;
};

// The value at fraction p (0..1) of the counted values in order, interpolated between
// neighbours as over a sorted list.
double percentile(const BalanceTotals::Counts& counts, double p);

// What a designer needs to tune the chance tables, from a batch of games: the score
// distribution, why games end and how long they last (for each skill level of the bot),
// which kinds come up at each score level. Written as a text table to `file` and an SVG
// chart of the scores beside it (same name, ".svg").
void write_report(const std::filesystem::path& file, const BalanceTotals& totals, const scene::SceneData& data);

// Landings at `all_unlocked` and above (the first level at which every kind takes part, so
// the track no longer changes with the level) share one row.
std::string report_text(const BalanceTotals& totals, int all_unlocked = std::numeric_limits<int>::max());
// The first score level at which every kind of both chance tables takes part.
int all_unlocked_level(const scene::SceneData& data);
std::string score_chart_svg(const BalanceTotals& totals);

} // namespace vorla::headless
