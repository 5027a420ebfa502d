// The same seed and input play the same game whatever the frame rate, and through one long
// frame anywhere in a hop: no false miss, no false landing.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla::test {
namespace {

using headless::ScriptEvent;

// The track without the kinds that kill on landing, so a game lasts: it ends when the meter
// runs dry or a sinking tile lets the ball through.
nlohmann::json no_spikes() {
    auto scene = default_scene_json();
    auto& all = scene["mapgenerator"]["allplatformobjects"];
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& entry : all)
        if (entry["platformname"] != "Spiked" && entry["platformname"] != "Turnspike") kept.push_back(entry);
    all = kept;
    return scene;
}

// A touch, then a drag every second, all on whole seconds (a frame boundary at every frame
// rate tested here), so every run gets its input in the same fixed step. The steering
// target stays within 1.5 of the centre lane's middle, on the centre tiles.
ScriptEvent event_at(double seconds, ScriptEvent::Kind kind) {
    ScriptEvent event;
    event.seconds = seconds;
    event.kind = kind;
    return event;
}

std::vector<ScriptEvent> lane_changes() {
    std::vector<ScriptEvent> script;
    script.push_back(event_at(1.0, ScriptEvent::Kind::Down));
    const float drags[] = {15, -30, 15, 10, -20, 10, 15, -15, -15, 15};
    for (int s = 3; s < 90; ++s) {
        ScriptEvent drag = event_at(double(s), ScriptEvent::Kind::Drag);
        drag.dx = drags[s % 10];
        script.push_back(drag);
    }
    return script;
}

struct Played {
    std::vector<std::string> landings; // "row type", in order
    std::string end;
};

Played play(double fps, std::vector<ScriptEvent> extra = {}) {
    headless::RunOptions run;
    run.script = lane_changes();
    run.script.insert(run.script.end(), extra.begin(), extra.end());
    std::stable_sort(run.script.begin(), run.script.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.seconds < b.seconds; });
    run.games = 1;
    run.seconds = 90;
    run.fps = fps;
    Game g(no_spikes(), 7, {}, std::move(run));
    g.runner().run();
    Played p;
    for (const Event& e : g.of("landing"))
        p.landings.push_back(std::to_string(e.fields["row"].get<int>()) + " " + e.fields["type"].get<std::string>());
    const auto ends = g.of("gameend");
    if (!ends.empty())
        p.end = ends[0].fields["reason"].get<std::string>() + " " + std::to_string(ends[0].fields["score"].get<int>());
    return p;
}

const Played& at_sixty() {
    static const Played p = play(60);
    return p;
}

TEST(FrameRate, TheSameInputLandsOnTheSameRowsFromFiveToTwoHundredFortyFramesASecond) {
    const Played& reference = at_sixty();
    ASSERT_GT(reference.landings.size(), 20u) << "a game long enough to tell";
    for (double fps : {5.0, 10.0, 15.0, 30.0, 144.0, 240.0}) {
        SCOPED_TRACE(fps);
        const Played p = play(fps);
        EXPECT_EQ(p.landings, reference.landings);
        EXPECT_EQ(p.end, reference.end);
    }
}

TEST(FrameRate, OneLongFrameAnywhereInAHopChangesNoLanding) {
    const Played& reference = at_sixty();
    ASSERT_GT(reference.landings.size(), 20u);
    for (double ms : {100.0, 250.0, 500.0}) {
        // Hitches from 8 s on, a frame apart over half a second: every point of a hop. Each
        // is over before the next lane change at 9 s.
        for (int k = 0; k < 30; k += 2) {
            SCOPED_TRACE(std::to_string(ms) + " ms at frame " + std::to_string(k));
            ScriptEvent hitch = event_at(8.0 + k / 60.0, ScriptEvent::Kind::Hitch);
            hitch.hitch = ms / 1000;
            const Played p = play(60, {hitch});
            EXPECT_EQ(p.landings, reference.landings);
            EXPECT_EQ(p.end, reference.end);
        }
    }
}

} // namespace
} // namespace vorla::test
