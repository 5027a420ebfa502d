#include "app/headless/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>

namespace vorla::headless {

namespace {

double percentile(std::vector<int> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = p * (values.size() - 1);
    const auto lo = static_cast<std::size_t>(at);
    const auto hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (at - lo);
}

std::vector<int> scores_of(const std::vector<GameRecord>& games) {
    std::vector<int> scores;
    scores.reserve(games.size());
    for (const auto& g : games) scores.push_back(g.score);
    return scores;
}

constexpr int bucket_width = 100;

std::map<int, int> histogram(const std::vector<GameRecord>& games) {
    std::map<int, int> buckets;
    for (const auto& g : games) ++buckets[g.score / bucket_width * bucket_width];
    return buckets;
}

} // namespace

std::string report_text(const std::vector<GameRecord>& games) {
    std::string out = fmt::format("Balance report: {} games\n\n", games.size());
    if (games.empty()) return out;
    const auto scores = scores_of(games);
    const double mean = std::accumulate(scores.begin(), scores.end(), 0.0) / scores.size();
    out += "Score\n";
    out += fmt::format("  mean {:.0f}   min {}   p25 {:.0f}   median {:.0f}   p75 {:.0f}   p90 {:.0f}   max {}\n\n", mean,
                       *std::min_element(scores.begin(), scores.end()), percentile(scores, 0.25), percentile(scores, 0.5),
                       percentile(scores, 0.75), percentile(scores, 0.9), *std::max_element(scores.begin(), scores.end()));

    out += "Score distribution\n";
    const auto buckets = histogram(games);
    int most = 0;
    for (const auto& [lo, n] : buckets) most = std::max(most, n);
    for (const auto& [lo, n] : buckets)
        out += fmt::format("  {:>5}-{:<5} {:>6} {:>5.1f}%  {}\n", lo, lo + bucket_width - 1, n, 100.0 * n / games.size(),
                           std::string(static_cast<std::size_t>(40.0 * n / most), '#'));

    out += "\nFail reasons\n";
    std::map<std::string, int> reasons;
    for (const auto& g : games) ++reasons[g.reason];
    for (const auto& [reason, n] : reasons) out += fmt::format("  {:<10} {:>6} {:>5.1f}%\n", reason, n, 100.0 * n / games.size());

    out += "\nGame length (seconds of play)\n";
    std::vector<int> lengths;
    lengths.reserve(games.size());
    for (const auto& g : games) lengths.push_back(static_cast<int>(g.ended - g.started));
    out += fmt::format("  median {:.0f}   p90 {:.0f}   max {:.0f}\n", percentile(lengths, 0.5), percentile(lengths, 0.9),
                       percentile(lengths, 1.0));

    out += "\nLandings by score level (share of the landings at that level)\n";
    std::map<int, std::map<std::string, int>> by_level;
    std::map<std::string, int> kinds;
    for (const auto& g : games)
        for (const auto& [level, type] : g.landings) {
            ++by_level[level][type];
            ++kinds[type];
        }
    std::string header = fmt::format("  {:>6} {:>8}", "level", "landings");
    for (const auto& [kind, n] : kinds) header += fmt::format(" {:>9}", kind);
    out += header + "\n";
    for (const auto& [level, counts] : by_level) {
        int total = 0;
        for (const auto& [kind, n] : counts) total += n;
        std::string line = fmt::format("  {:>6} {:>8}", level, total);
        for (const auto& [kind, n] : kinds) {
            const auto it = counts.find(kind);
            line += fmt::format(" {:>8.1f}%", it == counts.end() ? 0.0 : 100.0 * it->second / total);
        }
        out += line + "\n";
    }
    return out;
}

std::string score_chart_svg(const std::vector<GameRecord>& games) {
    const auto buckets = histogram(games);
    const int width = 720, height = 360, left = 60, bottom = 40, top = 40;
    int most = 1, last = 0;
    for (const auto& [lo, n] : buckets) {
        most = std::max(most, n);
        last = std::max(last, lo);
    }
    const int count = last / bucket_width + 1;
    const double bar = static_cast<double>(width - left - 20) / count;
    std::string svg = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf7\"/>\n"
        "<text x=\"{}\" y=\"24\" font-size=\"16\">Scores of {} games</text>\n",
        width, height, left, games.size());
    const int plot = height - top - bottom;
    for (int i = 0; i < count; ++i) {
        const auto it = buckets.find(i * bucket_width);
        const int n = it == buckets.end() ? 0 : it->second;
        const double h = static_cast<double>(plot) * n / most;
        svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"#5b8def\"><title>{}-{}: {}</title></rect>\n",
                           left + i * bar + 1, top + plot - h, std::max(bar - 2, 1.0), h, i * bucket_width,
                           (i + 1) * bucket_width - 1, n);
        if (count <= 12 || i % (count / 12 + 1) == 0)
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", left + i * bar + bar / 2,
                               height - bottom + 16, i * bucket_width);
    }
    svg += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#333\"/>\n", left, top + plot, width - 20, top + plot);
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n", left - 6, top + 10, most);
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">score</text>\n", (left + width) / 2, height - 6);
    svg += fmt::format("<text x=\"14\" y=\"{}\" transform=\"rotate(-90 14 {})\" text-anchor=\"middle\">games</text>\n",
                       top + plot / 2, top + plot / 2);
    return svg + "</svg>\n";
}

void write_report(const std::filesystem::path& file, const std::vector<GameRecord>& games, const scene::SceneData&) {
    auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error(fmt::format("{}: cannot write the report", path.string()));
    };
    write(file, report_text(games));
    std::filesystem::path chart = file;
    chart.replace_extension(".svg");
    write(chart, score_chart_svg(games));
}

} // namespace vorla::headless
