#include "platform/analytics/journal_lines.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace vorla::platform::journal_lines {

std::ifstream open_regular(const std::filesystem::path& file) {
    // Anything but a plain file (a device such as /dev/full, a pipe) could be read forever.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return std::ifstream(file, std::ios::binary);
}

std::string read_text(std::ifstream& in) {
    if (!in.is_open()) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& file) {
    auto in = open_regular(file);
    return read_text(in);
}

std::vector<std::string_view> complete_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::uint64_t> line_seq(std::string_view line) {
    constexpr std::string_view prefix = R"({"seq":)";
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    std::uint64_t seq = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), seq);
    if (error != std::errc{} || end == line.data() + line.size() || *end != ',') return std::nullopt;
    return seq;
}

std::uint64_t last_seq(std::string_view text) {
    // Lines are written in order, so the last line with a number holds the highest one. A
    // line torn by a crash still took its number: it is looked at first, so none is reused.
    const std::size_t last_newline = text.rfind('\n');
    const auto torn = text.substr(last_newline == std::string_view::npos ? 0 : last_newline + 1);
    if (auto seq = line_seq(torn)) return *seq;
    const auto lines = complete_lines(text);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (auto seq = line_seq(*it)) return *seq;
    }
    return 0;
}

} // namespace vorla::platform::journal_lines
