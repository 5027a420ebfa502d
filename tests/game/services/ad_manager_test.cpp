// The interstitial's life through the house advert SDK: the show rule, failed loads,
// closing, the editor, the platform index, the running-time counter and the main thread.
#include "support/services_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorla::test {
namespace {

using Calls = std::vector<std::string>;

// A load finishes on a worker and is handled later on the main thread, so readiness has to be
// waited for. The result is false when the flag is still down at the limit, which is why callers
// assert on it.
bool wait_until_ready(ServicesGame& g) {
    return g.run_until([&] { return g.ads().videoIsReady; }, 10);
}

// The restart menu's ask, with "timeCounter" at the given value; true when an advert was
// shown within the next second. A shown advert is closed and the next one loaded.
bool ask(ServicesGame& g, int time_counter) {
    // The counter grows by itself while the game runs, so it is set again right before the ask.
    // Otherwise the waits between asks could carry a 659 past the threshold.
    g.settings().set_int("timeCounter", time_counter);
    const std::size_t m = g.mark();
    g.ads().AskForVideo();
    // One second outlasts the 0.75 s between an ask and its show, so a show caused by this ask
    // falls inside the wait.
    g.run(1.0);
    const bool shown = g.adverts("show", m) > 0;
    // The ready flag stays up while an advert is on screen. Returning before the close would let
    // the next wait_until_ready succeed on the old advert.
    if (shown) g.run_until([&] { return g.adverts("closed", m) > 0; }, 5);
    return shown;
}

// Two conditions must hold together: at least five ready asks since the last show, and a counter
// of at least 660. In the second case the fifth ask is refused at 659 but stays counted, so the
// sixth shows at 660, and the count then restarts, giving the next show at the eleventh. In the
// third, the ninth ask shows and the tenth is the first of a new count.
TEST(AdvertShowRule, EveryFifthReadyAskShowsOnceTheDeviceHasRunFor660Seconds) {
    // Each ask's "timeCounter" and whether it shows ('S') or not ('.').
    const struct {
        const char* name;
        std::vector<int> time_counters;
        const char* shown;
    } cases[] = {
        {"long enough from the start", std::vector<int>(10, 700), "....S....S"},
        {"659 at the fifth, 660 at the sixth", {659, 659, 659, 659, 659, 660, 700, 700, 700, 700, 700}, ".....S....S"},
        {"the count keeps growing past five", {0, 0, 0, 0, 0, 0, 0, 0, 660, 660}, "........S."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        ServicesGame g(folder.path());
        std::string shown;
        for (int value : c.time_counters) {
            // An ask without a ready advert is not counted, so skipping this wait would shift the
            // expected positions.
            ASSERT_TRUE(wait_until_ready(g));
            shown += ask(g, value) ? 'S' : '.';
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(AdvertShowRule, TheAdvertShowsThreeQuartersOfASecondAfterTheAsk) {
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_setting("timeCounter", 700));
    // These four counted asks show nothing and leave the next one as the fifth, the one that is
    // timed.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(wait_until_ready(g));
        ASSERT_FALSE(ask(g, 700));
    }
    ASSERT_TRUE(wait_until_ready(g));
    const double asked = g.scene().time();
    const std::size_t m = g.mark();
    g.ads().AskForVideo();
    ASSERT_TRUE(g.run_until([&] { return g.adverts("show", m) > 0; }, 2));
    // The tolerance is a sixtieth of a second plus a rounding margin, so delays from about 0.733
    // to 0.767 s pass.
    EXPECT_NEAR(g.of("advert", m).back().t - asked, 0.75, 1.0 / 60 + 1e-6);
}

TEST(AdvertShowRule, AsksWhileNoAdvertIsReadyRequestOneAndAreNotCounted) {
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_setting("timeCounter", 700));
    // This must come before the first frame, which already requests an advert. A successful first
    // load would make the asks below ready ones.
    g.ads().adUnitIds[0] = ""; // the SDK fails every load without an ad unit
    g.run(0.5);
    for (int i = 0; i < 6; ++i) {
        ASSERT_FALSE(g.ads().videoIsReady);
        const std::size_t m = g.mark();
        g.ads().AskForVideo();
        g.run(0.5);
        EXPECT_EQ(g.advert_logs(m), (Calls{"LOADING ADMOB", "INTERSTITIALS ERROR"}));
        EXPECT_EQ(g.calls(m).at(0), "design Admob AdRequest 1");
        // An advert event makes three calls, one per analytics service, so index 3 is the first
        // call of the error event that follows the request.
        EXPECT_EQ(g.calls(m).at(3), "design Admob AdError 1") << "after its log line";
        EXPECT_EQ(g.adverts("show", m), 0u);
    }
    // Loads work again: only now do the asks count, and the fifth ready one shows.
    g.ads().adUnitIds[0] = "house-interstitial";
    // No advert is ready yet, so this ask starts the load and is not counted either. Had it or the
    // six before it counted, the first ready ask below would already show.
    g.ads().AskForVideo();
    std::string shown;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(wait_until_ready(g));
        shown += ask(g, 700) ? 'S' : '.';
    }
    EXPECT_EQ(shown, "....S");
}

// The first game leaves the count at four. If that count were stored, the first ask after the
// relaunch would be the fifth and would show.
TEST(AdvertShowRule, ARelaunchKeepsTheRunningTimeButCountsAsksFromZero) {
    ScratchFolder folder;
    {
        ServicesGame first(folder.path(), GameSetup().with_setting("timeCounter", 700));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(wait_until_ready(first));
            ASSERT_FALSE(ask(first, 700));
        }
    }
    // No setting is given here, so the 700 checked next can only come from what the first game
    // left in the folder.
    ServicesGame second(folder.path());
    EXPECT_GE(second.settings().get_int("timeCounter"), 700);
    std::string shown;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(wait_until_ready(second));
        shown += ask(second, 700) ? 'S' : '.';
    }
    EXPECT_EQ(shown, "....S");
}

TEST(AdvertLife, ClosingReportsTheShowingAndLoadsTheNextAdvertAtOnce) {
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_setting("timeCounter", 700));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(wait_until_ready(g));
        ask(g, 700);
    }
    ASSERT_TRUE(wait_until_ready(g));
    std::size_t m = g.mark();
    g.ads().AskForVideo();
    ASSERT_TRUE(g.run_until([&] { return g.adverts("opening", m) > 0; }, 2));
    EXPECT_EQ(g.calls(m), (Calls{"design Admob AdOpened 1", R"(custom Vorla [["Admob AdOpened",1]])",
                                 R"(tracker Vorla {"Admob AdOpened":1})"}));
    EXPECT_TRUE(g.ads().videoIsReady) << "still ready while on screen";

    m = g.mark();
    ASSERT_TRUE(g.run_until([&] { return g.adverts("closed", m) > 0; }, 4));
    // What closing did, as log lines, design events and advert calls, in order.
    Calls steps;
    // The recorded events are walked directly because the order across logs, analytics and advert
    // calls matters, and the per-kind helpers would lose it.
    for (std::size_t i = m; i < g.events.size(); ++i) {
        const auto& e = g.events[i];
        if (e.ev == "log" && is_advert_line(e.fields["text"].get<std::string>()))
            steps.push_back("log " + e.fields["text"].get<std::string>());
        if (e.ev == "advert") steps.push_back("advert " + e.fields["action"].get<std::string>());
        // Keeping just the design calls leaves one entry per analytics event instead of three.
        if (e.ev == "analytics" && e.fields["service"] == "design") steps.push_back(describe_call(e.fields));
    }
    EXPECT_EQ(steps, (Calls{"advert closed", "log INTERSTITIALS SHOWN", "design Admob AdShown 1",
                            "design Admob AdRequest 1", "log LOADING ADMOB", "advert destroy", "advert load"}));
    // The replacement has been requested but its load has not been handled yet, so the flag is
    // down.
    EXPECT_FALSE(g.ads().videoIsReady);
    EXPECT_TRUE(wait_until_ready(g)) << "the next advert loads";
}

// With the editor flag set, the SDK is initialised and requests are logged and reported, but no
// load follows. The ready flag therefore stays down and every ask takes the request path.
TEST(AdvertLife, InsideTheEditorEveryAskRequestsButNothingLoadsOrShows) {
    json scene = scene_json();
    scene["services"]["developmenteditor"] = true;
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_scene(scene).with_setting("timeCounter", 700));
    g.frame();
    EXPECT_EQ(g.advert_logs(), (Calls{"INITIALIZING ADMOB", "LOADING ADMOB"}));
    for (int i = 0; i < 6; ++i) {
        const std::size_t m = g.mark();
        g.ads().AskForVideo();
        g.run(1.0);
        EXPECT_EQ(g.advert_logs(m), Calls{"LOADING ADMOB"});
        EXPECT_EQ(g.calls(m).at(0), "design Admob AdRequest 1");
    }
    EXPECT_EQ(g.adverts("initialise"), 1u);
    EXPECT_EQ(g.adverts("load") + g.adverts("show"), 0u);
    EXPECT_FALSE(g.ads().videoIsReady);
}

// Index 0 of both id lists is used off Android and index 1 on it. The two lists are indexed alike,
// so they must keep the same platform order.
TEST(AdvertLife, ThePlatformPicksTheIdsAndEmptyIdsArePassedUnchanged) {
    const struct {
        bool android;
        std::vector<std::string> app_ids;
        const char* app_id;
        const char* ad_unit;
    } cases[] = {
        {false, {"app-0", "app-1"}, "app-0", "unit-0"},
        {true, {"app-0", "app-1"}, "app-1", "unit-1"},
        {false, {"", ""}, "", "unit-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app_id);
        json scene = scene_json();
        scene["services"]["appIds"] = c.app_ids;
        scene["services"]["adUnitIds"] = {"unit-0", "unit-1"};
        ScratchFolder folder;
        ServicesGame g(folder.path(), GameSetup().with_scene(scene).on_android(c.android));
        g.frame();
        // The placeholder tells an SDK that was given an empty id, as the third case expects, from
        // one that was not called at all.
        std::string app_id = "(none)", ad_unit = "(none)";
        for (const auto& e : g.of("advert")) {
            if (e.fields["action"] == "initialise") app_id = e.fields["app_id"];
            if (e.fields["action"] == "load") ad_unit = e.fields["ad_unit"];
        }
        EXPECT_EQ(app_id, c.app_id);
        EXPECT_EQ(ad_unit, c.ad_unit);
    }
}

TEST(AdvertLife, TheRunningTimeGrowsByOneEachSecondOfGameTime) {
    ScratchFolder folder;
    ServicesGame g(folder.path(), GameSetup().with_setting("timeCounter", 100));
    // Stopping half a second past a whole second keeps the check away from the moment of a tick:
    // 10.5 s gives 100 + 10, and 15.5 s gives 100 + 15.
    g.run(10.5);
    EXPECT_EQ(g.settings().get_int("timeCounter"), 110);
    g.run(5);
    EXPECT_EQ(g.settings().get_int("timeCounter"), 115);
}

TEST(AdvertThreads, TheLoadCompletesOnTheWorkerAndIsHandledOnTheMainThreadAtTheNextDrain) {
    ScratchFolder folder;
    ServicesGame g(folder.path());
    const auto main_thread = std::this_thread::get_id();
    g.frame(); // the first frame asks for the first advert

    ASSERT_EQ(g.adverts("load"), 1u);
    // Settling waits for the worker to post its completion without running it, so the checks below
    // see the state between the two steps.
    ASSERT_TRUE(g.queue().settle(std::chrono::seconds(5))) << "the worker posts its completion";
    EXPECT_FALSE(g.ads().videoIsReady) << "nothing is handled on the worker";
    EXPECT_EQ(g.adverts("loaded"), 0u);

    const std::size_t m = g.mark();
    // Draining runs the posted completion on the calling thread, which raises the flag and sends
    // the loaded event before it returns.
    g.queue().drain();
    EXPECT_TRUE(g.ads().videoIsReady);
    ASSERT_EQ(g.adverts("loaded", m), 1u);
    const auto sent = g.of("analytics", m);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(describe_call(sent[0].fields), "design Admob AdLoaded 1");
    for (const auto& e : g.of("advert", m)) EXPECT_EQ(e.thread, main_thread);
    for (const auto& e : sent) EXPECT_EQ(e.thread, main_thread);
}

} // namespace
} // namespace vorla::test
