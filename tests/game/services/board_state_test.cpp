// What the leaderboard card says when the board cannot be had: loading, offline and
// unavailable each as what they are, the last board the device saw kept and marked as not
// current, and NO SCORES YET only for a board that is really empty. The game talks to a
// small loopback server that goes wrong on purpose.
#include "board.h"
#include "device.h"
#include "loopback_servers.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using Lines = std::vector<std::string>;
using Fault = MisbehavingServer::Fault;
using namespace std::chrono_literals;

const std::string player = "-NzAAAAAAAAAAAAAAAAA";
const std::string good_list = R"({"-NzBBBBBBBBBBBBBBBBB": {"Name": "Bob", "Score": -12, "Rank": 1}, ")" + player +
                              R"(": {"Name": "Ann", "Score": -5, "Rank": 2}})";
const std::string good_record = R"({"Name": "Ann", "Score": -5, "Rank": 2})";

DeviceOptions device(const std::string& name, const std::string& url) {
    return DeviceOptions().named(name).with("userid", player).with("highestscore", 5).server(url, 300ms);
}

const std::string& empty_note(Device& d) { return d.pager().emptynote->text; }
bool empty_note_shown(Device& d) { return d.pager().emptynote->object().active_self(); }
bool state_note_shown(Device& d) { return d.pager().statenote->object().active_self(); }

TEST(BoardState, EachFailureShowsWhatItIsAndKeepsTheLastBoardMarked) {
    std::string dead_url;
    {
        SilentServer closed;
        dead_url = closed.url();
    }
    struct Case {
        const char* what;
        Fault fault;
        std::chrono::milliseconds delay;
        game::boardstate state;
    };
    const Case cases[] = {
        {"a dropped connection", Fault::drop, 0ms, game::boardstate::unavailable},
        {"an answer after the timeout", Fault::late, 900ms, game::boardstate::unavailable},
        {"junk", Fault::junk, 0ms, game::boardstate::unavailable},
        {"half a JSON body", Fault::half_json, 0ms, game::boardstate::unavailable},
        {"a 502 from the gateway", Fault::gateway, 0ms, game::boardstate::unavailable},
        {"offline", Fault::none, 0ms, game::boardstate::offline},
    };
    Board board(Backend::rest);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MisbehavingServer bad(c.fault, good_list, good_record, c.delay);
        const std::string url = c.state == game::boardstate::offline ? dead_url : bad.url();
        const std::string name = "case" + std::to_string(n++);
        {
            // A device that has never seen the board says why there is none.
            Device d(board, device(name + "-new", url));
            d.settle();
            ASSERT_TRUE(d.logged_line("Leaderboard fetch failed"));
            EXPECT_EQ(d.pager().state(), c.state);
            EXPECT_TRUE(empty_note_shown(d));
            EXPECT_EQ(empty_note(d), d.pager().emptytexts[std::size_t(c.state)]);
            EXPECT_NE(empty_note(d), "NO SCORES YET");
            EXPECT_EQ(d.names(), Lines{""});
        }
        {
            MisbehavingServer good(Fault::none, good_list, good_record);
            Device d(board, device(name, good.url()));
            d.settle();
            ASSERT_EQ(d.names(), (Lines{"Bob", "Ann"}));
            EXPECT_EQ(d.pager().state(), game::boardstate::current);
            EXPECT_FALSE(state_note_shown(d));
        }
        // The same device later, when the board cannot be had: the board it saw, marked.
        Device d(board, device(name, url));
        d.settle();
        EXPECT_EQ(d.pager().state(), c.state);
        EXPECT_EQ(d.names(), (Lines{"Bob", "Ann"}));
        EXPECT_EQ(d.scores(), (Lines{"12", "5"}));
        EXPECT_FALSE(empty_note_shown(d));
        EXPECT_TRUE(state_note_shown(d));
        EXPECT_EQ(d.pager().statenote->text, d.pager().statetexts[std::size_t(c.state)]);
        EXPECT_EQ(d.ui().leaderboardnametext->color.a, d.pager().stalealpha);
    }
}

TEST(BoardState, ASlowGoodAnswerShowsLoadingUntilItComes) {
    Board board(Backend::rest);
    MisbehavingServer slow(Fault::slow, good_list, good_record, 600ms);
    Device d(board, DeviceOptions().with("userid", player).with("highestscore", 5).server(slow.url(), 5000ms));
    d.frame(); // the first frame asks; the answer is on its way (the next frame waits for it)
    EXPECT_EQ(d.pager().state(), game::boardstate::loading);
    EXPECT_TRUE(empty_note_shown(d));
    EXPECT_EQ(empty_note(d), "LOADING SCORES...");
    ASSERT_TRUE(d.run_until([&] { return d.names() == Lines{"Bob", "Ann"}; }, 5));
    EXPECT_EQ(d.pager().state(), game::boardstate::current);
    EXPECT_FALSE(empty_note_shown(d));
    EXPECT_FALSE(state_note_shown(d));
    EXPECT_EQ(d.ui().leaderboardnametext->color.a, 1.0f);
    EXPECT_EQ(d.rank(), "2.");
}

TEST(BoardState, OnlyAReallyEmptyBoardSaysNoScoresYet) {
    Board board(Backend::rest);
    MisbehavingServer empty(Fault::none, "{}", "null");
    Device d(board, DeviceOptions().with("userid", player).server(empty.url()));
    d.settle();
    EXPECT_EQ(d.pager().state(), game::boardstate::current);
    EXPECT_TRUE(empty_note_shown(d));
    EXPECT_EQ(empty_note(d), "NO SCORES YET");
}

// A board shown as current that a later refresh cannot renew is marked from then on, and
// the next good answer makes it current again.
TEST(BoardState, ABoardThatCannotBeRenewedIsMarkedUntilTheNextGoodAnswer) {
    Board board(Backend::rest);
    // A player with a score, so the board has a row to keep.
    Device d(board, DeviceOptions().with("highestscore", 20).server(board.config().url, 300ms));
    d.settle();
    ASSERT_EQ(d.pager().state(), game::boardstate::current);
    const Lines names = d.names();
    ASSERT_FALSE(names.empty());
    board.stop();
    ASSERT_TRUE(d.play_to_score(0));
    d.settle();
    EXPECT_EQ(d.pager().state(), game::boardstate::offline);
    EXPECT_EQ(d.names(), names);
    EXPECT_TRUE(state_note_shown(d));
    board.start_again();
    ASSERT_TRUE(d.play_to_score(0));
    d.settle();
    EXPECT_EQ(d.pager().state(), game::boardstate::current);
    EXPECT_FALSE(state_note_shown(d));
}

} // namespace
} // namespace vorla::test
