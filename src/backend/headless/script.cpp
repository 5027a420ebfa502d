/*
 * Turns script text into a time-ordered list of events. parse_script cuts the text into lines and
 * strips comments, parse_line takes each line apart word by word, and load_script feeds it a whole
 * file. Any malformed line ends the parse with a ScriptError, so no partial list comes out.
 */
#include "backend/headless/script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vorla::headless {

namespace {

// The casts matter: isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits off the first word of `rest`.
std::string_view word(std::string_view& rest) {
    // What remains still starts with the separator, which the "keyboard done" branch relies on.
    rest = trim(rest);
    const auto end = rest.find_first_of(" \t");
    std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return w;
}

// Accepts only a finite number that fills the whole text, so "1.5s" fails. The value in out counts
// only when this returns true.
bool number(std::string_view text, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // The web build's libc++ 13 has no from_chars for double; the game keeps the C locale.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return false;
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && std::isfinite(out);
#else
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && std::isfinite(out);
#endif
}

ScriptEvent parse_line(std::string_view line, int number_of_line, const std::string& name) {
    auto fail = [&](const std::string& problem) -> ScriptError {
        return ScriptError(fmt::format("{}:{}: {}", name, number_of_line, problem));
    };
    std::string_view rest = line;
    ScriptEvent e;
    e.line = number_of_line;
    const std::string_view time = word(rest);
    if (!number(time, e.seconds) || e.seconds < 0) throw fail(fmt::format("\"{}\" is not a time in seconds", time));
    const std::string_view verb = word(rest);
    const std::string_view arg = word(rest);
    using K = ScriptEvent::Kind;
    // For commands with a fixed number of words: anything but blanks after them is an error.
    auto no_more = [&] {
        if (!trim(rest).empty()) throw fail(fmt::format("unexpected \"{}\"", trim(rest)));
    };
    if (verb == "down") {
        // Without an argument nothing can follow, so no_more() is not needed here.
        if (!arg.empty()) throw fail(fmt::format("unexpected \"{}\"", arg));
        e.kind = K::Down;
    } else if (verb == "drag") {
        double dx = 0;
        if (!number(arg, dx)) throw fail("drag needs a horizontal distance in pixels");
        no_more();
        e.kind = K::Drag;
        e.dx = static_cast<float>(dx);
    } else if (verb == "key" && arg == "back") {
        no_more();
        e.kind = K::Back;
    } else if (verb == "focus" && (arg == "lost" || arg == "gained")) {
        no_more();
        e.kind = arg == "lost" ? K::FocusLost : K::FocusGained;
    } else if (verb == "keyboard" && (arg == "open" || arg == "cancel")) {
        no_more();
        e.kind = arg == "open" ? K::KeyboardOpen : K::KeyboardCancel;
    } else if (verb == "keyboard" && arg == "done") {
        // Only the one separator is dropped: "2 keyboard done  Ann" with two spaces gives " Ann",
        // and no text at all gives an empty entry.
        e.kind = K::KeyboardDone;
        // The text is everything after "done " as written, spaces included.
        e.text = std::string(rest.empty() ? std::string_view{} : rest.substr(1));
    } else if (verb == "hitch") {
        double ms = 0;
        if (!number(arg, ms) || ms <= 0) throw fail("hitch needs the frame's length in milliseconds, more than 0");
        no_more();
        e.kind = K::Hitch;
        // From milliseconds to seconds: 250 becomes 0.25.
        e.hitch = ms / 1000;
    } else if (verb == "autopilot" && (arg == "on" || arg == "off")) {
        no_more();
        e.kind = arg == "on" ? K::AutopilotOn : K::AutopilotOff;
    } else {
        throw fail(fmt::format("unknown command \"{}{}{}\"", verb, arg.empty() ? "" : " ", arg));
    }
    return e;
}

} // namespace

std::vector<ScriptEvent> parse_script(std::string_view text, const std::string& name) {
    std::vector<ScriptEvent> events;
    int line_number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines count too, so errors name the line as an editor shows it.
        ++line_number;
        // Must go before parsing, or typed text from a file with CRLF endings would end in a
        // carriage return.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A "#" here may be part of what the player types, so the line is not cut at it.
        const bool keeps_text = line.find("keyboard done") != std::string_view::npos;
        if (!keeps_text) line = line.substr(0, line.find('#'));
        // Past this check the line has a non-blank character, which stops the loop below. Trailing
        // blanks stay, as they may belong to typed text.
        if (trim(line).empty()) continue;
        while (std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        events.push_back(parse_line(line, line_number, name));
    }
    // Lines may be written in any order; those with equal times keep their order in the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.seconds < b.seconds; });
    return events;
}

std::vector<ScriptEvent> load_script(const std::filesystem::path& file) {
    // Binary mode passes line endings through unchanged; parse_script deals with them.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScriptError(fmt::format("{}: cannot open the script", file.string()));
    std::ostringstream text;
    text << in.rdbuf();
    return parse_script(text.str(), file.string());
}

} // namespace vorla::headless
