// Session, game and advert events as the three analytics services receive them, the two
// timers, and the social SDK's start.
#include "support/services_fixture.h"

#include "platform/analytics/event_json.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using Calls = std::vector<std::string>;

// The gain of focus starts the session timer and the loss reads it, so the 12.5 s run between them
// is the reported duration. The custom and tracker services take both members in one call, while
// the design service gets one call per member.
TEST(AnalyticsSessions, FocusReportsSessionsCustomFirstThenDesignThenTrackerWithTheDuration) {
    ScratchFolder folder;
    ServicesGame g(folder.path());

    std::size_t m = g.mark();
    g.scene().set_focus(true);
    EXPECT_EQ(g.calls(m), (Calls{R"(custom Vorla [["Session Start",1]])", "design Session Start 1",
                                 R"(tracker Vorla {"Session Start":1})"}));
    EXPECT_EQ(g.logs(m), Calls{"Analytics Session Start Sent"});

    g.run(12.5);
    m = g.mark();
    g.scene().set_focus(false);
    EXPECT_EQ(g.calls(m),
              (Calls{R"(custom Vorla [["Session End",1],["Session Duration",12.5]])", "design Session End 1",
                     "design Session Duration 12.5", R"(tracker Vorla {"Session End":1,"Session Duration":12.5})"}));
    EXPECT_EQ(g.logs(m), Calls{"Analytics Session End Sent"});
}

// The timer is reset by a loss as well as by a gain. The second loss therefore reports 4 rather
// than 34, and the last one 1.5 rather than 4.
TEST(AnalyticsSessions, EachEndEventRestartsTheSessionTimer) {
    ScratchFolder folder;
    ServicesGame g(folder.path());
    g.scene().set_focus(true);
    g.run(30);
    // (focus change, seconds of play before it, duration reported by the loss)
    const struct {
        bool focused;
        double after;
        const char* duration;
    } steps[] = {
        {false, 0, "30"}, // 30 s after the first gain
        {false, 4, "4"},  // a second loss without a gain: the time since the first loss
        {true, 2.5, ""},  // a gain restarts it too
        {false, 1.5, "1.5"},
    };
    for (const auto& step : steps) {
        g.run(step.after);
        const std::size_t m = g.mark();
        g.scene().set_focus(step.focused);
        // A gain reports no duration. It is in the table for its effect on the timer, which the
        // following loss shows.
        if (step.focused) continue;
        ASSERT_EQ(g.calls(m).size(), 4u);
        // The order of a loss is custom, design end, design duration, tracker, so the duration is
        // at index 2.
        EXPECT_EQ(g.calls(m)[2], std::string("design Session Duration ") + step.duration);
    }
}

TEST(AnalyticsGames, AGameFromItsStartToItsEndIsReportedWithTheFourMembers) {
    json scene = all_normal(scene_json());
    scene["services"]["appName"] = "Hopper";
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_scene(scene));
    g.run(0.5);

    std::size_t m = g.mark();
    // Pressing starts the game. The start event must be out by the first hop, where its calls are
    // compared.
    g.scene().pointer_down({540, 960});
    ASSERT_TRUE(g.run_until([&] { return g.count("hop", m) > 0; }, 5));
    EXPECT_EQ(g.calls(m),
              (Calls{R"(custom Hopper [["Starts",1]])", "design Starts 1", R"(tracker Hopper {"Starts":1})"}));
    EXPECT_EQ(g.logs(m), Calls{"Analytics Game Start Sent"});
    // The time of the first start call is the reference for the duration checked after the fall.
    const double started = g.of("analytics", m)[0].t;

    m = g.mark();
    g.scene().pointer_drag({25, 0}); // between two lanes: the ball falls
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend", m) > 0; }, 3));
    const Recorded end = g.of("gameend", m)[0];
    ASSERT_EQ(end.fields["reason"], "Fell");

    const auto sent = g.of("analytics", m);
    // Six calls make up a game end: one custom call with the four members, four design calls with
    // one member each, and one tracker call.
    ASSERT_EQ(sent.size(), 6u);
    const json params = sent[0].fields["params"];
    ASSERT_EQ(params.size(), 4u);
    // The duration depends on frame timing, so it is checked against the event times and then used
    // to build the expected texts. Printing the same float through json_number makes the digits
    // match exactly.
    const float duration = params[1][1].get<float>();
    EXPECT_NEAR(duration, end.t - started, 1e-4);
    const std::string d = platform::json_number(duration);
    EXPECT_EQ(
        g.calls(m),
        (Calls{R"(custom Hopper [["Fails",1],["Fail Duration",)" + d +
                   R"(],["Fail Score",0],["Fail Reason - Fell",1]])",
               "design Fails 1", "design Fail Duration " + d, "design Fail Score 0", "design Fail Reason - Fell 1",
               R"(tracker Hopper {"Fails":1,"Fail Duration":)" + d + R"(,"Fail Score":0,"Fail Reason - Fell":1})"}));
    EXPECT_EQ(g.logs(m), Calls{"Analytics Game End Sent"});
}

// The reason becomes part of a member name, so quotes, backslashes and control characters in it
// must be escaped in the tracker's text. One start is followed by three ends, so the second end
// must report 2.5 s since the first end, not 8.5 s since the start.
TEST(AnalyticsGames, TheReasonAndScoreReachTheTrackerAsValidJsonAndTheEndRestartsTheGameTimer) {
    ScratchFolder folder;
    ServicesGame g(folder.path());
    g.run(1);
    g.analytics().SendGameStart();
    const struct {
        const char* reason;
        int score;
        double after;
    } games[] = {
        {"Time Out", 120, 6},
        {"say \"hi\" \\ back\nslash\t\x01 \xc3\xa9", 7, 2.5}, // any text; the last is "é"
        {"Spiked", 1000000, 0.5},
    };
    for (const auto& game : games) {
        g.run(game.after);
        // The end event takes its reason and score from the manager, so both are set before the
        // send.
        g.manager().failreason = game.reason;
        g.manager().score = game.score;
        const std::size_t m = g.mark();
        g.analytics().SendGameEnd();

        const auto sent = g.of("analytics", m);
        ASSERT_EQ(sent.size(), 6u);
        const std::string key = std::string("Fail Reason - ") + game.reason;
        // The design service receives the reason as plain text, without JSON escaping. Index 4 is
        // the last of the four design calls and index 3 is the score.
        EXPECT_EQ(sent[4].fields["name"], key);
        EXPECT_EQ(sent[3].fields["value"], game.score);
        const std::string data = sent[5].fields["data"];
        // The ordered variant keeps the members as they were written. Plain json would sort them
        // by name and the order check below would fail.
        const auto parsed = nlohmann::ordered_json::parse(data); // throws when the text is not JSON
        Calls members;
        for (const auto& [name, value] : parsed.items()) members.push_back(name);
        EXPECT_EQ(members, (Calls{"Fails", "Fail Duration", "Fail Score", key}));
        EXPECT_EQ(parsed["Fail Score"], game.score);
        EXPECT_NEAR(parsed["Fail Duration"].get<double>(), game.after, 1e-4) << "since the last start or end";
        EXPECT_EQ(parsed[key], 1);
    }
}

// Advert events go to the design service before the custom one, the reverse of session and game
// events.
TEST(AnalyticsAdverts, AdvertEventsGoDesignFirstAndTouchNoTimerAndNoLog) {
    const struct {
        void (game::AnalyticsManager::*send)();
        const char* name;
    } events[] = {
        {&game::AnalyticsManager::SendAdRequested, "Admob AdRequest"},
        {&game::AnalyticsManager::SendAdLoaded, "Admob AdLoaded"},
        {&game::AnalyticsManager::SendAdError, "Admob AdError"},
        {&game::AnalyticsManager::SendAdOpened, "Admob AdOpened"},
        {&game::AnalyticsManager::SendAdShown, "Admob AdShown"},
    };
    ScratchFolder folder;
    ServicesGame g(folder.path());
    g.scene().set_focus(true);
    // Five seconds before the sends and five after must add up to the 10 reported at the end. A
    // send that reset the session timer would leave 5.
    g.run(5);
    for (const auto& event : events) {
        const std::size_t m = g.mark();
        (g.analytics().*event.send)();
        const std::string name = event.name;
        EXPECT_EQ(g.calls(m), (Calls{"design " + name + " 1", R"(custom Vorla [[")" + name + R"(",1]])",
                                     R"(tracker Vorla {")" + name + R"(":1})"}));
        EXPECT_TRUE(g.logs(m).empty()) << name;
    }
    g.run(5);
    const std::size_t m = g.mark();
    g.scene().set_focus(false);
    EXPECT_EQ(g.calls(m).at(2), "design Session Duration 10");
}

// An empty app id makes the social SDK fail to start, which is logged and leaves the app
// activation out. The design service is initialised first in both cases.
TEST(AnalyticsSocial, FirstFrameStartsTheServicesAndTheSocialSdkReportsLater) {
    const struct {
        const char* app_id;
        const char* line;
        std::size_t activations;
    } cases[] = {
        {"vorla-social-1", "Facebook; initialized", 1},
        {"", "Facebook; Failed to initialize", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        json scene = scene_json();
        scene["services"]["socialappid"] = c.app_id;
        ScratchFolder folder;
        ServicesGame g(folder.path(), GameSetup().with_scene(scene));
        g.frame();
        ASSERT_GE(g.count("social"), 1u);
        EXPECT_EQ(g.calls().at(0), "design initialise");
        EXPECT_EQ(g.of("social")[0].fields["action"], "initialise");
        std::size_t design_init = 0, social_init = 0;
        for (std::size_t i = 0; i < g.events.size(); ++i) {
            if (g.events[i].ev == "analytics" && g.events[i].fields.value("call", "") == "initialise") design_init = i;
            if (g.events[i].ev == "social") social_init = i;
        }
        EXPECT_LT(design_init, social_init) << "the design-event service first";
        // The lines are counted afresh at every call, so the same lambda serves before and after
        // the second frame.
        const auto log_lines = [&] {
            std::size_t n = 0;
            for (const auto& line : g.logs()) n += line == c.line;
            return n;
        };
        EXPECT_EQ(log_lines(), 0u) << "the social SDK answers later, not inside the first frame";

        // The SDK's answer is handled in this second frame, and a successful one also activates
        // the app.
        g.frame();
        EXPECT_EQ(log_lines(), 1u);
        std::size_t activations = 0;
        for (const auto& e : g.of("social")) activations += e.fields["action"] == "activate_app";
        EXPECT_EQ(activations, c.activations);
        std::size_t journal = 0;
        // The activation is checked in the journal on disk too, which holds one JSON object per
        // line, so the recorded events are not the only evidence.
        std::ifstream social(folder.path() / "analytics" / "social.jsonl");
        for (std::string line; std::getline(social, line);)
            journal += json::parse(line).value("action", "") == "activate_app";
        EXPECT_EQ(journal, c.activations);

        // The analytics services work either way.
        const std::size_t m = g.mark();
        // A focus gain yields one call per service, so three calls show that a failed social start
        // does not hold back analytics.
        g.scene().set_focus(true);
        EXPECT_EQ(g.calls(m).size(), 3u);
    }
}

// The id is 32 lowercase hexadecimal digits kept in the settings store. It must still be there
// after the first launch wipes that store, or the relaunch would get a different one.
TEST(InstallId, IsRandomPerInstallAndSurvivesTheFirstLaunchWipeAndRelaunches) {
    ScratchFolder phone, other_phone;
    std::string first;
    {
        ServicesGame g(phone.path()); // a first launch: the game wipes the store
        first = g.local().install_id();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
        EXPECT_EQ(g.settings().get_string("analyticsinstallid"), first);
        EXPECT_NE(first, g.settings().get_string("userid")) << "not the leaderboard's id";
    }
    // The first game has gone out of scope by now, so this one reads the id from the phone's
    // folder instead of sharing it in memory.
    ServicesGame relaunched(phone.path());
    EXPECT_EQ(relaunched.local().install_id(), first);
    // A separate folder stands for another device, whose id must differ.
    ServicesGame elsewhere(other_phone.path());
    EXPECT_NE(elsewhere.local().install_id(), first);
}

} // namespace
} // namespace vorla::test
