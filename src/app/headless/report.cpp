/*
 * Gathers finished games and landings into counts, and turns the counts into a text report and an
 * SVG bar chart. Games enter through add_game, landings through add_landing, and totals of
 * separate batches are joined with merge. The text and the chart share the same score buckets, and
 * the medians and other percentiles are worked out from the counts without a list of games.
 * write_report ties it together, taking from the scene data the level above which landing rows are
 * joined.
 */
#include "app/headless/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vorla::headless {

namespace {

constexpr int bucket_width = 100;

// Integer division finds a bucket's lower edge: 257 / 100 * 100 is 200. A bucket without games
// gets no entry, so the text report skips it while the chart looks it up and draws a bar of no
// height.
std::map<int, std::uint64_t> histogram(const BalanceTotals& totals) {
    std::map<int, std::uint64_t> buckets;
    for (const auto& [score, n] : totals.scores()) buckets[score / bucket_width * bucket_width] += n;
    return buckets;
}

void add(BalanceTotals::Fates& fates, const GameRecord& game) {
    ++fates.reasons[game.reason];
    // The cast drops the fraction, so a game of 37.9 seconds counts as 37.
    ++fates.lengths[static_cast<int>(game.ended - game.started)];
    ++fates.games;
}

void merge(BalanceTotals::Fates& into, const BalanceTotals::Fates& from) {
    // Indexing creates a missing reason at zero, so a fate seen in only one of the two batches is
    // still carried over.
    for (const auto& [reason, n] : from.reasons) into.reasons[reason] += n;
    for (const auto& [length, n] : from.lengths) into.lengths[length] += n;
    into.games += from.games;
}

// Totals without games have no reasons either, so the loop does not divide by zero. Three of eight
// games print as 37.5%.
std::string fates_text(const BalanceTotals::Fates& fates) {
    std::string out;
    for (const auto& [reason, n] : fates.reasons)
        out += fmt::format("  {:<10} {:>6} {:>5.1f}%\n", reason, n, 100.0 * n / fates.games);
    return out;
}

// One line per skill level: games, each fate's share and the median length.
std::string skills_text(const BalanceTotals& totals) {
    std::string out = "\nBy skill level of the bot\n";
    out += fmt::format("  {:<16} {:>6} {:>8} {:>8} {:>9} {:>13}\n", "skill", "games", "Fell", "Spiked", "Time Out",
                       "median length");
    // The map is sorted by name, so the empty skill, shown as "(player)", comes first. Only three
    // fates have a column; a game with another reason still counts in games, and the shares then
    // add up to less than 100%.
    for (const auto& entry : totals.by_skill()) {
        // Named, not a structured binding: the web build's clang cannot capture one.
        const auto& skill = entry.first;
        const auto& fates = entry.second;
        auto share = [&](const char* reason) {
            // find is used because the map is const here and a fate that never came up has no
            // entry; it counts as 0%.
            const auto it = fates.reasons.find(reason);
            return it == fates.reasons.end() ? 0.0 : 100.0 * it->second / fates.games;
        };
        out += fmt::format("  {:<16} {:>6} {:>7.1f}% {:>7.1f}% {:>8.1f}% {:>11.0f} s\n",
                           skill.empty() ? "(player)" : skill, fates.games, share("Fell"), share("Spiked"),
                           share("Time Out"), percentile(fates.lengths, 0.5));
    }
    return out;
}

} // namespace

void BalanceTotals::add_landing(int level, std::string_view type) { ++landings_[level][std::string(type)]; }

// A game is counted in all_ and once more under its own skill, so the games over all skills add up
// to games_. A new total has to be added to merge as well, or it is lost when batches are joined.
void BalanceTotals::add_game(const GameRecord& game) {
    ++games_;
    score_sum_ += game.score;
    ++scores_[game.score];
    add(all_, game);
    add(by_skill_[game.skill], game);
}

// Everything here is a sum of whole numbers, so the order in which batches are merged does not
// change the result.
void BalanceTotals::merge(const BalanceTotals& other) {
    games_ += other.games_;
    score_sum_ += other.score_sum_;
    for (const auto& [score, n] : other.scores_) scores_[score] += n;
    // The qualifier is needed: inside this member a plain merge would find the member itself and
    // not the helper above.
    headless::merge(all_, other.all_);
    for (const auto& [skill, fates] : other.by_skill_) headless::merge(by_skill_[skill], fates);
    for (const auto& [level, kinds] : other.landings_)
        for (const auto& [kind, n] : kinds) landings_[level][kind] += n;
}

// For the counts 10 twice and 20 twice, p 0.5 gives place 1.5 of 0 to 3. Places 1 and 2 hold 10
// and 20, so the result is 15.
double percentile(const BalanceTotals::Counts& counts, double p) {
    std::uint64_t total = 0;
    for (const auto& [value, n] : counts) total += n;
    // total is unsigned, so total - 1 below would wrap round to a huge number if there were no
    // values.
    if (total == 0) return 0;
    // The value at a place of the sorted list, found by walking the counts.
    auto value_at = [&](std::uint64_t index) {
        std::uint64_t seen = 0;
        for (const auto& [value, n] : counts) {
            seen += n;
            if (index < seen) return value;
        }
        return counts.rbegin()->first;
    };
    const double at = p * static_cast<double>(total - 1);
    const auto lo = static_cast<std::uint64_t>(at);
    // At p 1 the place is already the last one, and the limit keeps hi from going past it.
    const auto hi = std::min(lo + 1, total - 1);
    const double low = value_at(lo);
    return low + (value_at(hi) - low) * (at - static_cast<double>(lo));
}

int all_unlocked_level(const scene::SceneData& data) {
    int highest = 0;
    for (const auto* table : {&data.mapgenerator.normalplatformobjects, &data.mapgenerator.allplatformobjects})
        for (const auto& entry : *table) highest = std::max(highest, entry.requiredscore);
    // Rounds up to a multiple of 130: 130 stays 130, 131 becomes 260, and empty tables give 0.
    return (highest + 129) / 130 * 130;
}

std::string report_text(const BalanceTotals& totals, int all_unlocked) {
    const std::uint64_t games = totals.games();
    std::string out = fmt::format("Balance report: {} games\n\n", games);
    // The first and last score and the divisions by games below need at least one game, so an
    // empty batch gets the heading only.
    if (games == 0) return out;
    const auto& scores = totals.scores();
    const double mean = static_cast<double>(totals.score_sum()) / static_cast<double>(games);
    out += "Score\n";
    out += fmt::format("  mean {:.0f}   min {}   p25 {:.0f}   median {:.0f}   p75 {:.0f}   p90 {:.0f}   max {}\n\n",
                       mean, scores.begin()->first, percentile(scores, 0.25), percentile(scores, 0.5),
                       percentile(scores, 0.75), percentile(scores, 0.9), scores.rbegin()->first);

    out += "Score distribution\n";
    const auto buckets = histogram(totals);
    std::uint64_t most = 0;
    for (const auto& [lo, n] : buckets) most = std::max(most, n);
    // Bars are scaled to the fullest bucket, which gets 40 marks: with 50 games there, a bucket of
    // 20 gets 16. The cast rounds down, so a bucket below a fortieth of the fullest shows no mark.
    for (const auto& [lo, n] : buckets)
        out += fmt::format("  {:>5}-{:<5} {:>6} {:>5.1f}%  {}\n", lo, lo + bucket_width - 1, n, 100.0 * n / games,
                           std::string(static_cast<std::size_t>(40.0 * n / most), '#'));

    out += "\nFail reasons\n" + fates_text(totals.all());

    const auto& lengths = totals.all().lengths;
    out += "\nGame length (seconds of play)\n";
    out += fmt::format("  median {:.0f}   p90 {:.0f}   max {:.0f}\n", percentile(lengths, 0.5),
                       percentile(lengths, 0.9), percentile(lengths, 1.0));
    out += skills_text(totals);

    out += "\nLandings by score level (the track's level when the row landed on was built: the larger of\n"
           "the best and the current score; share of the landings at that level)\n";
    // Keyed by number and not by the printed name, so the rows come out in order of level.
    std::map<int, std::map<std::string, std::uint64_t>> by_level;
    std::map<std::string, std::uint64_t> kinds;
    for (const auto& [level, counts] : totals.landings())
        for (const auto& [kind, n] : counts) {
            // With all_unlocked at 260, landings at 260 and 390 both go to row 260, printed as
            // "260+". The default limit, the largest int, leaves lower levels in rows of their
            // own.
            by_level[std::min(level, all_unlocked)][kind] += n;
            kinds[kind] += n;
        }
    std::string header = fmt::format("  {:>6} {:>8}", "level", "landings");
    for (const auto& [kind, n] : kinds) header += fmt::format(" {:>9}", kind);
    out += header + "\n";
    for (const auto& [level, counts] : by_level) {
        std::uint64_t total = 0;
        for (const auto& [kind, n] : counts) total += n;
        const std::string name = level == all_unlocked ? fmt::format("{}+", level) : std::to_string(level);
        std::string line = fmt::format("  {:>6} {:>8}", name, total);
        // Columns follow the kinds of all levels together, so a row stays aligned with the header
        // even when its level lacks a kind, which prints as 0.0%.
        for (const auto& [kind, n] : kinds) {
            const auto it = counts.find(kind);
            line += fmt::format(" {:>8.1f}%", it == counts.end() ? 0.0 : 100.0 * it->second / total);
        }
        out += line + "\n";
    }
    return out;
}

std::string score_chart_svg(const BalanceTotals& totals) {
    const auto buckets = histogram(totals);
    const int width = 720, height = 360, left = 60, bottom = 40, top = 40;
    // Starting at 1 keeps the height division below valid when there are no games; the chart is
    // then a single bar of no height.
    std::uint64_t most = 1;
    int last = 0;
    for (const auto& [lo, n] : buckets) {
        most = std::max(most, n);
        last = std::max(last, lo);
    }
    // Buckets count from 0, so a highest bucket of 700 makes 8 bars, each 640 / 8 = 80 wide with
    // its gap.
    const int count = last / bucket_width + 1;
    const double bar = static_cast<double>(width - left - 20) / count;
    std::string svg = fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
                                  "font-family=\"sans-serif\" font-size=\"12\">\n"
                                  "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf7\"/>\n"
                                  "<text x=\"{}\" y=\"24\" font-size=\"16\">Scores of {} games</text>\n",
                                  width, height, left, totals.games());
    const int plot = height - top - bottom;
    for (int i = 0; i < count; ++i) {
        const auto it = buckets.find(i * bucket_width);
        const std::uint64_t n = it == buckets.end() ? 0 : it->second;
        // The plot is 280 high. Half of the fullest bucket gives a height of 140, and as y grows
        // downward in SVG the bar starts at 40 + 280 - 140 = 180 to stand on the axis.
        const double h = static_cast<double>(plot) * n / most;
        svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" "
                           "fill=\"#5b8def\"><title>{}-{}: {}</title></rect>\n",
                           left + i * bar + 1, top + plot - h, std::max(bar - 2, 1.0), h, i * bucket_width,
                           (i + 1) * bucket_width - 1, n);
        // Keeps the labels from crowding: up to 12 bars are all labelled, while 30 bars give 30 /
        // 12 + 1 = 3, so every third one is.
        if (count <= 12 || i % (count / 12 + 1) == 0)
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n",
                               left + i * bar + bar / 2, height - bottom + 16, i * bucket_width);
    }
    svg += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#333\"/>\n", left, top + plot,
                       width - 20, top + plot);
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n", left - 6, top + 10, most);
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">score</text>\n", (left + width) / 2, height - 6);
    // Turned about its own anchor point, so the text stays centred on the plot's height; both y
    // values have to change together.
    svg += fmt::format("<text x=\"14\" y=\"{}\" transform=\"rotate(-90 14 {})\" text-anchor=\"middle\">games</text>\n",
                       top + plot / 2, top + plot / 2);
    return svg + "</svg>\n";
}

void write_report(const std::filesystem::path& file, const BalanceTotals& totals, const scene::SceneData& data) {
    auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error(fmt::format("{}: cannot write the report", path.string()));
    };
    // The text is written first, so it stays on disk if writing the chart throws.
    write(file, report_text(totals, all_unlocked_level(data)));
    std::filesystem::path chart = file;
    // report.txt gives report.svg. The name passed in must not end in .svg itself, since both
    // texts would then go to one path.
    chart.replace_extension(".svg");
    write(chart, score_chart_svg(totals));
}

} // namespace vorla::headless
