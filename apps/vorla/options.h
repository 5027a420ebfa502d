#pragma once
#include "app/headless/autopilot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

// What the command line asked for.
struct Options {
    bool headless = false;
    std::optional<std::uint64_t> seed;
    std::string script;
    bool autopilot = false;
    // --bot-skill: one level, or several (a batch plays --games at each of them).
    std::vector<headless::BotSkill> bot_skills{*headless::BotSkill::parse("player")};
    double seconds = 0;
    int games = 0;
    double fps = 60; // the simulated frame rate of a headless run
    std::string settings;
    std::string trace;
    std::string report;
    std::string scene;
    std::string clip;
    std::string replay;  // --replay FILE: plays that game again
    std::string replays; // --replays DIR: keeps each game's replay there
    bool fullscreen = false;
    int width = 540;
    int height = 960;
    bool help = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options parse_options(int argc, char** argv);
const char* usage();

} // namespace vorla::app
