// Six autopilot games through the headless runner with the device's services: the advert at
// the fifth finished game once the device has run for 660 seconds, and every session and
// game event in the trace.
#include "support/services_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorla::test {
namespace {

struct SixGames {
    std::vector<Recorded> events;
    std::vector<double> asks;        // each restart menu: the advert controller's ask
    std::vector<double> ends;        // each finished game
    std::vector<int> counter_at_ask; // "timeCounter" as each ask read it

    std::vector<const Recorded*> where(const std::string& ev, const std::string& key, const std::string& value) const {
        std::vector<const Recorded*> out;
        for (const auto& e : events)
            if (e.ev == ev && e.fields.value(key, "") == value) out.push_back(&e);
        return out;
    }
};

SixGames play_six_games(int time_counter) {
    ScratchFolder folder;
    GameSetup setup;
    setup.preset = {{"timeCounter", time_counter}};
    setup.run.autopilot = true;
    setup.run.games = 6;
    ServicesGame g(folder.path(), std::move(setup));
    g.runner().run();

    SixGames run{g.events, {}, {}, {}};
    int counter = time_counter;
    for (const auto& e : run.events) {
        if (e.ev == "settings" && e.fields["key"] == "timeCounter") counter = e.fields["value"];
        if (e.ev == "screen" && e.fields["panel"] == "restart") {
            run.asks.push_back(e.t);
            run.counter_at_ask.push_back(counter);
        }
        if (e.ev == "gameend") run.ends.push_back(e.t);
    }
    return run;
}

// Both tests of the run from 700 read the same games: play them once.
const SixGames& six_games_from_700() {
    static const SixGames run = play_six_games(700);
    return run;
}

// Whether an advert was ready at each ask: loaded before it, not closed since.
std::vector<bool> ready_at_asks(const SixGames& run) {
    std::vector<bool> ready;
    bool loaded = false;
    std::size_t next = 0;
    for (const auto& e : run.events) {
        while (next < run.asks.size() && run.asks[next] < e.t) {
            ready.push_back(loaded);
            ++next;
        }
        if (e.ev != "advert") continue;
        if (e.fields["action"] == "loaded") loaded = true;
        if (e.fields["action"] == "closed") loaded = false;
    }
    while (ready.size() < run.asks.size()) ready.push_back(loaded);
    return ready;
}

TEST(HeadlessSixGames, TheAdvertShowsAtTheFifthFinishedGameAndTheNextIsRequestedOnClosing) {
    const SixGames& run = six_games_from_700();
    ASSERT_EQ(run.ends.size(), 6u);
    ASSERT_EQ(run.asks.size(), 5u) << "the run stops at the sixth game's end";
    EXPECT_EQ(ready_at_asks(run), std::vector<bool>(5, true));

    const auto shows = run.where("advert", "action", "show");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_NEAR(shows[0]->t - run.asks[4], 0.75, 1.0 / 60 + 1e-6) << "at the fifth finished game";
    EXPECT_LT(shows[0]->t, run.ends[5]);

    // Closing: the showing, then the next request.
    const auto closed = run.where("advert", "action", "closed");
    ASSERT_EQ(closed.size(), 1u);
    std::vector<std::string> after;
    bool seen_close = false;
    for (const auto& e : run.events) {
        seen_close = seen_close || &e == closed[0];
        if (seen_close && e.ev == "analytics" && e.fields["service"] == "design") after.push_back(e.fields["name"]);
    }
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "Admob AdShown");
    EXPECT_EQ(after[1], "Admob AdRequest");
}

// The bot touches the restart menu before the advert appears, so the advert covers a
// countdown: the game must hold behind it, not play on unseen.
TEST(HeadlessSixGames, TheGameHoldsWhileTheAdvertShowsAndGoesOnWhereItWasAfter) {
    const SixGames& run = six_games_from_700();
    std::size_t show = 0, closed = 0;
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        const auto& e = run.events[i];
        if (e.ev != "advert") continue;
        if (e.fields["action"] == "show") show = i;
        if (e.fields["action"] == "closed") closed = i;
    }
    ASSERT_GT(show, 0u);
    ASSERT_GT(closed, show);
    for (std::size_t i = show; i <= closed; ++i) {
        const auto& e = run.events[i];
        // The show comes inside a fixed step, the rest between frames: one frame apart at most.
        EXPECT_NEAR(e.t, run.events[show].t, 1.0 / 60 + 1e-6) << "no game time passes behind the advert: " << e.ev;
        EXPECT_TRUE(e.ev != "hop" && e.ev != "landing" && e.ev != "sound" && e.ev != "screen" && e.ev != "gameend")
            << e.ev << " while the advert shows";
    }

    // Every game starts its first hop the same time after its start touch (the countdown),
    // the one whose countdown the advert interrupted too (to within a fixed step and a
    // frame: the touch comes between frames, the hop in a step).
    std::vector<double> countdowns;
    double touched = -1;
    for (const auto& e : run.events) {
        if (e.ev == "screen" && e.fields["panel"] == "game") touched = e.t;
        if (e.ev == "hop" && touched >= 0) {
            countdowns.push_back(e.t - touched);
            touched = -1;
        }
    }
    ASSERT_EQ(countdowns.size(), 6u);
    for (double c : countdowns) EXPECT_NEAR(c, 1.5, 0.02 + 1.0 / 60 + 1e-6);
}

TEST(HeadlessSixGames, EverySessionAndGameEventCarriesItsNamesValuesAndPayload) {
    const SixGames& run = six_games_from_700();
    ASSERT_EQ(run.ends.size(), 6u);

    const auto trackers = run.where("analytics", "service", "tracker");
    ASSERT_FALSE(trackers.empty());
    EXPECT_EQ(trackers[0]->fields["data"], R"({"Session Start":1})") << "the runner gives focus at the start";
    EXPECT_EQ(trackers[0]->t, 0);

    std::vector<nlohmann::ordered_json> starts, ends;
    for (const Recorded* e : trackers) {
        const auto data = nlohmann::ordered_json::parse(e->fields["data"].get<std::string>());
        EXPECT_EQ(e->fields["name"], "Vorla");
        if (data.contains("Starts")) starts.push_back(data);
        if (data.contains("Fails")) ends.push_back(data);
    }
    ASSERT_EQ(starts.size(), 6u);
    for (const auto& s : starts) EXPECT_EQ(s.dump(), R"({"Starts":1})");

    std::vector<json> reported;
    for (const auto& e : run.events)
        if (e.ev == "gameend") reported.push_back(e.fields);
    ASSERT_EQ(ends.size(), 6u);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::string reason = "Fail Reason - " + reported[i]["reason"].get<std::string>();
        std::vector<std::string> members;
        for (const auto& [name, value] : ends[i].items()) members.push_back(name);
        EXPECT_EQ(members, (std::vector<std::string>{"Fails", "Fail Duration", "Fail Score", reason}));
        EXPECT_EQ(ends[i]["Fails"], 1);
        EXPECT_EQ(ends[i]["Fail Score"].dump(), reported[i]["score"].dump());
        EXPECT_EQ(ends[i][reason], 1);
        EXPECT_GT(ends[i]["Fail Duration"].get<double>(), 0);
    }
}

TEST(HeadlessSixGames, At659AtTheFifthFinishedGameNothingIsShown) {
    // The counter runs during the games: find how far it moves before the fifth ask, and
    // start that much lower so that the ask reads 659. The games do not depend on it.
    const SixGames& probe = six_games_from_700();
    ASSERT_EQ(probe.asks.size(), 5u);
    const int elapsed = probe.counter_at_ask[4] - 700;

    const SixGames run = play_six_games(659 - elapsed);
    ASSERT_EQ(run.asks.size(), 5u);
    ASSERT_EQ(run.counter_at_ask[4], 659);
    EXPECT_EQ(run.asks, probe.asks) << "the same games";
    EXPECT_EQ(ready_at_asks(run), std::vector<bool>(5, true));
    EXPECT_TRUE(run.where("advert", "action", "show").empty());
}

// The report counts landings at the level the track is drawn at: a device whose best is 400
// draws from level 390 from its first row on.
TEST(HeadlessReport, LandingsAreCountedAtTheTracksOwnScoreLevel) {
    ScratchFolder folder;
    GameSetup setup;
    setup.preset = {{"highestscore", 400}};
    setup.run.autopilot = true;
    setup.run.games = 1;
    ServicesGame g(folder.path(), std::move(setup));
    g.runner().run();
    const auto& landings = g.runner().totals().landings();
    ASSERT_FALSE(landings.empty());
    EXPECT_EQ(landings.begin()->first, 390) << "no landing below the stored best's level";
}

TEST(BotSkill, NamedLevelsAndLapseMeterPairsParseAndNothingElseDoes) {
    using M = headless::BotSkill::Meter;
    struct Case {
        const char* text;
        bool ok;
        float lapse = 0;
        M meter = M::either;
    };
    const Case cases[] = {
        {"player", true, 0.015f, M::either},
        {"expert", true, 0.0f, M::watches},
        {"blind", true, 0.0f, M::ignores},
        {"novice", true, 0.04f, M::ignores},
        {"0.02:watch", true, 0.02f, M::watches},
        {"0:ignore", true, 0.0f, M::ignores},
        {"1:either", true, 1.0f, M::either},
        {"Expert", false},
        {"1.5:watch", false},
        {"-0.1:watch", false},
        {"0.02", false},
        {"0.02:look", false},
        {"x:watch", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto skill = headless::BotSkill::parse(c.text);
        ASSERT_EQ(skill.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(skill->name, c.text);
        EXPECT_FLOAT_EQ(skill->lapse, c.lapse);
        EXPECT_EQ(skill->meter, c.meter);
    }
}

} // namespace
} // namespace vorla::test
