// The leaderboard as a player meets it: the whole game in-process against the shared
// leaderboard, through the REST client and a real server on loopback, and through the
// embedded store on the device.
#include "board.h"
#include "device.h"
#include "loopback_servers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorla::test {
namespace {

using platform::database::to_text;
using Lines = std::vector<std::string>;

// The lines the leaderboard writes to the game's log.
Lines leaderboard_lines(const Device& d) {
    Lines out;
    for (const auto& line : d.logged)
        for (const char* prefix : {"Save Data", "Leaderboard fetch", "User Rank fetch"})
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The numbers 1. to n. of the position column.
Lines positions_up_to(int n) {
    Lines out;
    for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i) + ".");
    return out;
}

class Leaderboard : public testing::TestWithParam<Backend> {
protected:
    Board board{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Clients, Leaderboard, testing::Values(Backend::embedded, Backend::rest));

TEST_P(Leaderboard, FirstLaunchWritesTheRecordAndRefreshesOnlyAfterTheSave) {
    Device d(board);
    d.settle();
    const std::string id = d.userid();
    const std::string name = d.settings().get_string("username");
    EXPECT_EQ(id.size(), 20u);
    ASSERT_GE(d.client().notes.size(), 4u);
    EXPECT_EQ(Lines(d.client().notes.begin(), d.client().notes.begin() + 4),
              (Lines{"update Vorla/Users", "update done", "list Vorla/Users", "record Vorla/Users/" + id}));
    EXPECT_EQ(d.client().count("update Vorla"), 1u);
    EXPECT_EQ(leaderboard_lines(d), Lines{"Save Data sent"});

    auto record = OtherPlayers(board).record(id);
    EXPECT_EQ(to_text(record.child("Name").value()), name);
    EXPECT_EQ(to_text(record.child("Score").value()), "0");

    // A record with no points yet is not on the board's list, and its player is shown no rank.
    auto names = d.names(), positions = d.positions();
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0);
    EXPECT_EQ(std::count(positions.begin(), positions.end(), "1."), 0);
    EXPECT_EQ(d.rank(), "");
}

TEST_P(Leaderboard, ALaterLaunchFetchesTheLeaderboardThenTheRecordAndWritesNothing) {
    std::string id, name;
    {
        Device first(board);
        first.settle();
        id = first.userid();
        name = first.settings().get_string("username");
    }
    Device later(board);
    later.settle();
    EXPECT_EQ(later.userid(), id);
    ASSERT_GE(later.client().notes.size(), 2u);
    EXPECT_EQ(Lines(later.client().notes.begin(), later.client().notes.begin() + 2),
              (Lines{"list Vorla/Users", "record Vorla/Users/" + id}));
    EXPECT_EQ(later.client().count("update"), 0u);
    EXPECT_TRUE(leaderboard_lines(later).empty());
    auto names = later.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "no points: not listed";
    EXPECT_EQ(later.client().count("record done"), 1u);
    EXPECT_EQ(later.rank(), "");
}

TEST_P(Leaderboard, FortyOneOtherRecordsListTheBestFortyBestFirst) {
    OtherPlayers others(board);
    for (int i = 0; i <= 40; ++i) others.add("P" + std::to_string(i), -(100 + i));
    Device d(board, DeviceOptions().with("highestscore", 1));
    d.settle();

    Lines names, scores;
    for (int i = 40; i >= 1; --i) {
        names.push_back("P" + std::to_string(i));
        scores.push_back(std::to_string(100 + i));
    }
    EXPECT_EQ(d.positions(), positions_up_to(40));
    EXPECT_EQ(d.names(), names);
    EXPECT_EQ(d.scores(), scores);
    // Behind all 41 of them.
    EXPECT_EQ(d.rank(), "42.");
}

TEST_P(Leaderboard, FewerThanFortyRecordsAreAllListed) {
    OtherPlayers others(board);
    for (int i = 0; i < 5; ++i) others.add("P" + std::to_string(i), -10 * (i + 1));
    Device d(board);
    d.settle();
    EXPECT_EQ(d.positions(), positions_up_to(5)) << "the player's own record, with no points, is not listed";
    EXPECT_EQ(d.scores(), (Lines{"50", "40", "30", "20", "10"}));
}

// Each element is the record's name, a comma and the stored score negated.
TEST_P(Leaderboard, ElementsCarryTheNameAndTheNegatedScore) {
    struct Case {
        const char* what;
        std::optional<std::string> other_name;
        std::int64_t other_stored;
        int best;
        Lines names; // "me" for the player
        Lines scores;
    };
    const Case cases[] = {
        {"a record without a name lists as ,57", std::nullopt, -57, 0, {""}, {"57"}},
        {"a best of 57 is stored as -57", "Zed", 0, 57, {"me"}, {"57"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board fresh(GetParam());
        OtherPlayers others(fresh);
        others.add(c.other_name, c.other_stored);
        Device d(fresh, DeviceOptions().with("username", "me").with("highestscore", c.best));
        d.settle();
        EXPECT_EQ(to_text(others.record(d.userid()).child("Score").value()), std::to_string(-c.best));
        EXPECT_EQ(d.names(), c.names);
        EXPECT_EQ(d.scores(), c.scores);
    }
}

TEST_P(Leaderboard, ANewBestIsSavedOnceAndTheRefreshFollowsTheSave) {
    Device d(board);
    d.settle();
    d.client().notes.clear();

    ASSERT_TRUE(d.play_to_score(90));
    d.settle();
    const int best = d.settings().get_int("highestscore");
    ASSERT_GE(best, 90);
    const auto& notes = d.client().notes;
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(Lines(notes.begin(), notes.begin() + 4),
              (Lines{"update Vorla/Users", "update done", "list Vorla/Users", "record Vorla/Users/" + d.userid()}));
    EXPECT_EQ(d.client().count("update Vorla"), 1u);
    EXPECT_EQ(to_text(OtherPlayers(board).record(d.userid()).child("Score").value()), std::to_string(-best));
    EXPECT_EQ(d.scores(), Lines{std::to_string(best)});

    // A game below the best only fetches.
    d.client().notes.clear();
    ASSERT_TRUE(d.play_to_score(0));
    d.settle();
    EXPECT_EQ(d.client().count("update"), 0u);
    EXPECT_EQ(d.client().count("list Vorla"), 1u);
    EXPECT_EQ(d.client().count("record Vorla"), 1u);
}

TEST_P(Leaderboard, TwoInstallsSeeEachOthersNamesScoresAndRanks) {
    // One game per thread at a time, so the installs take turns.
    {
        Device ann(board, DeviceOptions().named("ann").with("username", "Ann").with("highestscore", 100));
        ann.settle();
        EXPECT_EQ(ann.rank(), "1.");
    }
    {
        Device bob(board, DeviceOptions().named("bob").with("username", "Bob").with("highestscore", 50));
        bob.settle();
        EXPECT_EQ(bob.names(), (Lines{"Ann", "Bob"}));
        EXPECT_EQ(bob.scores(), (Lines{"100", "50"}));
        EXPECT_EQ(bob.rank(), "2.");
    }
    Device ann(board, DeviceOptions().named("ann"));
    ann.settle();
    EXPECT_EQ(ann.names(), (Lines{"Ann", "Bob"}));
    EXPECT_EQ(ann.rank(), "1.");
}

TEST_P(Leaderboard, AnotherInstallCannotOverwriteARecord) {
    std::string id;
    {
        Device owner(board, DeviceOptions().named("owner").with("username", "Ann").with("highestscore", 20));
        owner.settle();
        id = owner.userid();
    }
    // Someone who read Ann's id from the list and puts it in their own install.
    Device other(board, DeviceOptions().named("other").with("userid", id).with("username", "Mallory"));
    other.settle();
    EXPECT_EQ(other.names(), Lines{"Ann"});
    other.client().notes.clear();

    ASSERT_TRUE(other.play_to_score(500));
    other.settle();
    const auto lines = leaderboard_lines(other);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Save Data error :", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("Save Data error :").size());
    // No refresh follows a failed save.
    EXPECT_EQ(other.client().notes, (Lines{"update Vorla/Users", "update failed"}));
    EXPECT_EQ(other.names(), Lines{"Ann"});
    EXPECT_EQ(other.scores(), Lines{"20"});

    auto record = OtherPlayers(board).record(id);
    EXPECT_EQ(to_text(record.child("Name").value()), "Ann");
    EXPECT_EQ(to_text(record.child("Score").value()), "-20");
}

// The leaderboard server refuses a bad "Score" and its store cannot hold one, so these
// replies come from a server of the same convention that holds whatever it was given.
TEST(LeaderboardReplies, OneUnreadableScoreAbandonsTheWholeUpdate) {
    struct Case {
        const char* score; // the JSON of Bob's "Score", or "" for none
        bool listed;
    };
    const Case cases[] = {
        {"", false},        {R"("abc")", false},    {"1.5", false},         {"true", false},
        {R"("")", false},   {"-2147483649", false}, {R"({"x": 1})", false}, {R"("12x")", false},
        {R"("-12")", true},
    };
    const std::string id = "-NzAAAAAAAAAAAAAAAAA";
    Board board(Backend::rest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score[0] ? c.score : "absent");
        const std::string bob =
            std::string(R"({"Name": "Bob", "Rank": 2)") + (c.score[0] ? ", \"Score\": " : "") + c.score + "}";
        FixedReplyServer server(R"({"-NzBBBBBBBBBBBBBBBBB": )" + bob + R"(, ")" + id +
                                    R"(": {"Name": "Ann", "Score": -5, "Rank": 1}})",
                                R"({"Name": "Ann", "Score": -5, "Rank": 3})");
        Device d(board, DeviceOptions().with("userid", id).with("highestscore", 5).server(server.url()));
        d.ui().leaderboardnametext->text = "earlier";
        d.settle();
        EXPECT_EQ(d.rank(), "3."); // the fetches have come back
        EXPECT_TRUE(leaderboard_lines(d).empty());
        if (c.listed) {
            EXPECT_EQ(d.names(), (Lines{"Ann", "Bob"}));
            EXPECT_EQ(d.scores(), (Lines{"5", "12"}));
        } else {
            EXPECT_EQ(d.names(), Lines{"earlier"});
        }
    }
}

TEST(LeaderboardReplies, ARecordWithoutRankLeavesTheRankAsItWas) {
    for (const char* record :
         {R"({"Name": "Ann", "Score": -5})", R"({"Name": "Ann", "Score": -5, "Rank": ""})", "null"}) {
        SCOPED_TRACE(record);
        Board board(Backend::rest);
        FixedReplyServer server("{}", record);
        Device d(board, DeviceOptions().with("userid", std::string("-NzAAAAAAAAAAAAAAAAA")).server(server.url()));
        d.ui().highscorerank->text = "earlier";
        d.ui().leaderboardnametext->text = "earlier";
        d.settle();
        EXPECT_EQ(d.client().count("record done"), 1u);
        EXPECT_EQ(d.rank(), "earlier");
        // The empty list is shown as empty columns.
        EXPECT_EQ(d.names(), Lines{""});
    }
}

// A server that is down refuses at once; one that never answers runs into the read timeout.
TEST(LeaderboardFailures, AnUnreachableServerIsLoggedAndTheGamePlaysOn) {
    std::string dead_url;
    {
        SilentServer closed;
        dead_url = closed.url();
    }
    SilentServer silent;
    struct Case {
        const char* what;
        std::string url;
        bool first_launch;
        Lines expected;
    };
    const Case cases[] = {
        {"down, later launch", dead_url, false, {"Leaderboard fetch failed", "User Rank fetch failed"}},
        {"silent, later launch", silent.url(), false, {"Leaderboard fetch failed", "User Rank fetch failed"}},
        {"down, first launch", dead_url, true, {"Save Data error :"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board(Backend::rest);
        auto options = DeviceOptions().with("highestscore", 10).server(c.url, std::chrono::milliseconds(300));
        if (!c.first_launch) options.with("userid", std::string("-NzAAAAAAAAAAAAAAAAA"));
        Device d(board, options);
        d.ui().leaderboardnametext->text = "earlier";
        ASSERT_TRUE(d.run_until([&] { return leaderboard_lines(d).size() >= c.expected.size(); }, 5));
        // The two fetches run side by side and fail in either order.
        auto lines = leaderboard_lines(d);
        std::sort(lines.begin(), lines.end());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(lines[i].rfind(c.expected[i], 0), 0u) << lines[i];
        EXPECT_EQ(d.names(), Lines{"earlier"});

        // The game goes on, and so do the fetches after it, failing the same way.
        ASSERT_TRUE(d.play_to_score(0));
        ASSERT_TRUE(d.run_until([&] { return d.client().count("list") >= 2 * (c.first_launch ? 1 : 2); }, 5));
        EXPECT_EQ(d.settings().get_int("playcount"), 1);
    }
}

} // namespace
} // namespace vorla::test
