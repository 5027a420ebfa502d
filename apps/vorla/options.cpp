/*
 * Turns the command line into an Options, or throws std::invalid_argument with text for the user.
 * parse_options reads the arguments from left to right, with number and bot_skills converting
 * values, and only then checks how the options fit together. Those checks therefore don't depend
 * on the order of the flags, and a flag given twice keeps its last value. Asking for help only
 * sets a field: the rest of the line is still parsed and can still throw.
 */
#include "options.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorla::app {

namespace {

// Accepts the text only if all of it is a number of type T. from_chars ignores the locale and
// skips no leading blanks; empty text or a value too large for T comes back as an error.
template <typename T>
T number(std::string_view flag, std::string_view text) {
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The pointer check catches leftovers: "12x" parses as 12 without an error but stops at the x,
    // so it is refused.
    if (ec != std::errc{} || ptr != text.data() + text.size())
        throw std::invalid_argument(fmt::format("{} needs a number, not \"{}\"", flag, text));
    return value;
}

// "expert" or "blind,expert,0.02:watch": each a level the bot knows.
std::vector<headless::BotSkill> bot_skills(std::string_view list) {
    std::vector<headless::BotSkill> skills;
    // With <=, an empty list or a trailing comma still yields one empty piece for parse to judge.
    // For "blind,expert" (12 characters) the pieces start at 0 and 6, then start becomes 13 and
    // the loop ends.
    for (std::size_t start = 0; start <= list.size();) {
        // find returns npos when no comma is left; min turns that into the end of the list.
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string_view one = list.substr(start, end - start);
        const auto skill = headless::BotSkill::parse(one);
        if (!skill)
            throw std::invalid_argument(
                fmt::format("--bot-skill: \"{}\" is not a level ({})", one, headless::BotSkill::names()));
        // Compares the parsed names, not the typed text, so two spellings of one level would also
        // clash.
        if (std::any_of(skills.begin(), skills.end(), [&](const auto& s) { return s.name == skill->name; }))
            throw std::invalid_argument(fmt::format("--bot-skill: \"{}\" is named twice", one));
        skills.push_back(*skill);
        start = end + 1;
    }
    return skills;
}

// Several levels play one batch of bot games a level, side by side, each in a store of its
// own: nothing of a single session to replay, trace or keep.
void check_bot_levels(const Options& o) {
    if (o.bot_skills.size() < 2) return;
    // Collects every clashing flag first, so that one message names them all.
    std::vector<std::string> taken;
    if (!o.trace.empty()) taken.emplace_back("--trace");
    if (!o.settings.empty()) taken.emplace_back("--settings");
    if (!o.script.empty()) taken.emplace_back("--script");
    if (!o.clip.empty()) taken.emplace_back("--clip");
    if (!o.replays.empty()) taken.emplace_back("--replays");
    if (o.seconds > 0) taken.emplace_back("--seconds");
    if (!taken.empty())
        throw std::invalid_argument(fmt::format("--bot-skill with more than one level plays a batch at each level, "
                                                "which cannot take {}; give one level",
                                                fmt::join(taken, ", ")));
    // games is 0 unless given, so leaving out --games fails here too.
    if (!o.autopilot || o.games < 1)
        throw std::invalid_argument("--bot-skill with more than one level needs --autopilot and --games K "
                                    "(K games at each level)");
}

} // namespace

const char* usage() {
    return "usage: vorla [--scene FILE] [--fullscreen] [--width W --height H]\n"
           "       vorla --headless [--seed N] [--script FILE] [--autopilot] [--seconds S | --games K] [--fps N]\n"
           "             [--settings FILE] [--trace FILE] [--report FILE] [--scene FILE]\n"
           "             [--bot-skill LEVEL[,LEVEL...]] [--replays DIR]\n"
           "       vorla --headless --replay FILE [--trace FILE] [--scene FILE]\n";
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Takes the next argument as the flag's value and moves i past it, so the loop doesn't
        // read it as a flag. Only a branch that needs a value calls this. The argument is taken as
        // it stands: "--seconds -1" reads -1 here and is refused by the range check below.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw std::invalid_argument(fmt::format("{} needs a value", flag));
            return argv[++i];
        };
        if (flag == "--headless") o.headless = true;
        else if (flag == "--autopilot") o.autopilot = true;
        else if (flag == "--fullscreen") o.fullscreen = true;
        else if (flag == "--help" || flag == "-h") o.help = true;
        else if (flag == "--seed") o.seed = number<std::uint64_t>(flag, value());
        else if (flag == "--seconds") o.seconds = number<double>(flag, value());
        else if (flag == "--games") o.games = number<int>(flag, value());
        else if (flag == "--fps") o.fps = number<double>(flag, value());
        else if (flag == "--width") o.width = number<int>(flag, value());
        else if (flag == "--height") o.height = number<int>(flag, value());
        else if (flag == "--script") o.script = value();
        else if (flag == "--settings") o.settings = value();
        else if (flag == "--trace") o.trace = value();
        else if (flag == "--report") o.report = value();
        else if (flag == "--scene") o.scene = value();
        else if (flag == "--clip") o.clip = value();
        else if (flag == "--replay") o.replay = value();
        else if (flag == "--replays") o.replays = value();
        else if (flag == "--bot-skill") o.bot_skills = bot_skills(value());
        else throw std::invalid_argument(fmt::format("unknown option \"{}\"", flag));
    }
    // seed is an optional, so even "--seed 0" counts as given; games and seconds count only when
    // they are not zero.
    if (!o.replay.empty() && (!o.script.empty() || o.autopilot || o.games || o.seconds || !o.replays.empty() ||
                              !o.clip.empty() || !o.report.empty() || !o.settings.empty() || o.seed))
        throw std::invalid_argument("--replay plays the replay's game alone: give it only --trace and --scene");
    if (o.seconds < 0 || o.games < 0) throw std::invalid_argument("--seconds and --games must not be negative");
    // Written as a negated range so that NaN, which from_chars accepts for a double, fails as
    // well: each comparison with it is false.
    if (!(o.fps >= 1 && o.fps <= 1000)) throw std::invalid_argument("--fps must be from 1 to 1000");
    if (o.width < 64 || o.height < 64) throw std::invalid_argument("--width and --height must be at least 64");
    check_bot_levels(o);
    return o;
}

} // namespace vorla::app
