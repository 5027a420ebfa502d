// A best or a name made while the board cannot be reached is not lost: the device sends it
// once the board answers again, never lowers a best the board holds, and does not send again
// what the board refused. The whole game in-process, against a real server on loopback that
// is stopped and started again on the same port.
#include "board.h"
#include "device.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorla::test {
namespace {

using platform::database::to_text;
using Lines = std::vector<std::string>;

constexpr auto quick = std::chrono::milliseconds(300);

std::string stored(OtherPlayers& others, const std::string& id, const char* child) {
    return to_text(others.record(id).child(child).value());
}

// What the server answers for the record's replay (null when it keeps none).
std::string stored_replay(OtherPlayers& others, const std::string& id) {
    return to_text(others.record(id + "/Replay").value());
}

// Where `note` stands in the client's notes, each time it does.
std::vector<long> positions(Device& d, const std::string& note) {
    std::vector<long> out;
    const auto& notes = d.client().notes;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i] == note) out.push_back(long(i));
    return out;
}

long position(Device& d, const std::string& note) {
    const auto all = positions(d, note);
    return all.empty() ? -1 : all.front();
}

// An offline game sets a best and the player renames; the board takes both at the first
// contact, however it comes: the next start, the page's online event, the next game's read.
TEST(OfflineBest, ReachesTheBoardWithItsReplayAtTheFirstContact) {
    std::string replay_a; // the games' own replays
    enum class Contact { next_start, back_online, next_read };
    for (const Contact contact : {Contact::next_start, Contact::back_online, Contact::next_read}) {
        SCOPED_TRACE(contact == Contact::next_start    ? "next start"
                     : contact == Contact::back_online ? "online"
                                                       : "read");
        Board board(Backend::rest);
        auto options = DeviceOptions().server(board.config().url, quick);
        auto d = std::make_unique<Device>(board, options);
        d->settle();
        const std::string id = d->userid();
        ASSERT_TRUE(d->logged_line("Save Data sent"));

        board.stop();
        ASSERT_TRUE(d->play_to_score(30, &replay_a));
        d->ui().changeusername("Ann");
        ASSERT_TRUE(d->run_until([&] { return d->client().count("update failed") >= 2; }, 5));
        const int best = d->settings().get_int("highestscore");
        ASSERT_GE(best, 30);
        board.start_again();
        OtherPlayers others(board);
        EXPECT_EQ(stored(others, id, "Score"), "0") << "nothing reached the board while it was down";

        if (contact == Contact::next_start) {
            d.reset(); // one game a thread at a time
            d = std::make_unique<Device>(board, options);
        }
        d->client().notes.clear();
        d->client().updates.clear();
        if (contact == Contact::back_online) d->client().come_back_online();
        if (contact == Contact::next_read) {
            ASSERT_TRUE(d->play_to_score(0));
        }
        d->settle();

        EXPECT_EQ(stored(others, id, "Name"), "Ann");
        EXPECT_EQ(stored(others, id, "Score"), std::to_string(-best));
        EXPECT_EQ(stored_replay(others, id), replay_a);
        // One write, sent as soon as the record's read came back.
        ASSERT_EQ(d->client().count("update"), 2u) << testing::PrintToString(d->client().notes);
        EXPECT_EQ(position(*d, "update Vorla/Users"), position(*d, "record done") + 1);
        EXPECT_EQ(d->names(), Lines{"Ann"});
        EXPECT_EQ(d->scores(), Lines{std::to_string(best)});
        EXPECT_EQ(d->rank(), "1.");

        // Sent once: the next start has nothing more to send.
        d.reset();
        Device again(board, options);
        again.settle();
        EXPECT_EQ(again.client().count("update"), 0u);
    }
}

// Offline bests one after another: the board gets the last, with the last one's replay.
TEST(OfflineBest, TheLatestOfSeveralOfflineBestsGoesWithItsOwnReplay) {
    std::string replay_a, replay_b; // the games' own replays
    Board board(Backend::rest);
    auto options = DeviceOptions().server(board.config().url, quick);
    std::string id;
    {
        Device d(board, options);
        d.settle();
        id = d.userid();
        board.stop();
        ASSERT_TRUE(d.play_to_score(20, &replay_a));
        ASSERT_TRUE(d.play_to_score(40, &replay_b));
        ASSERT_NE(replay_a, replay_b);
        // A game below the best leaves the pending replay alone.
        ASSERT_TRUE(d.play_to_score(0));
        d.settle();
    }
    board.start_again();
    Device d(board, options);
    d.settle();
    OtherPlayers others(board);
    EXPECT_EQ(stored(others, id, "Score"), std::to_string(-d.settings().get_int("highestscore")));
    EXPECT_EQ(stored_replay(others, id), replay_b);
    ASSERT_EQ(d.client().updates.size(), 1u);
    EXPECT_EQ(std::get<std::string>(d.client().updates[0].at(id + "/Replay")), replay_b);
}

// The replay goes with the save of the best it belongs to, never with a rename.
TEST(OfflineBest, OnlyTheSaveOfANewBestCarriesAReplay) {
    std::string replay_a; // the games' own replays
    Board board(Backend::rest);
    Device d(board, DeviceOptions().server(board.config().url));
    d.settle();
    const std::string id = d.userid();
    ASSERT_FALSE(d.client().updates.empty());
    EXPECT_EQ(d.client().updates[0].count(id + "/Replay"), 0u) << "the first save has no game behind it";

    ASSERT_TRUE(d.play_to_score(15, &replay_a));
    d.settle();
    ASSERT_EQ(d.client().updates.size(), 2u);
    EXPECT_EQ(std::get<std::string>(d.client().updates[1].at(id + "/Replay")), replay_a);

    ASSERT_TRUE(d.play_to_score(0)); // no new best: no save
    d.ui().changeusername("Bo");
    d.settle();
    ASSERT_EQ(d.client().updates.size(), 3u);
    EXPECT_EQ(d.client().updates[2].count(id + "/Replay"), 0u);
    OtherPlayers others(board);
    EXPECT_EQ(stored(others, id, "Name"), "Bo");
    EXPECT_EQ(stored_replay(others, id), replay_a);
}

// A phone restored from an old backup has a lower best than its record on the board: its
// rename goes through, its lower best does not.
TEST(OfflineBest, ABestTheBoardHoldsHigherIsNeverLowered) {
    std::string replay_a; // the games' own replays
    Board board(Backend::rest);
    std::string id, token;
    {
        Device phone(board, DeviceOptions().named("phone").server(board.config().url));
        phone.settle();
        ASSERT_TRUE(phone.play_to_score(50, &replay_a));
        phone.settle();
        id = phone.userid();
        token = phone.settings().get_string(platform::database::install_token_key);
    }
    OtherPlayers others(board);
    const std::string high = stored(others, id, "Score");
    ASSERT_LE(std::stoi(high), -50);

    auto restored = DeviceOptions()
                        .named("restored")
                        .with("userid", id)
                        .with(platform::database::install_token_key, token)
                        .with("username", "Old")
                        .with("highestscore", 20)
                        .server(board.config().url, quick);
    {
        // Renamed while the board is down: the save is owed.
        board.stop();
        Device d(board, restored);
        d.settle();
        d.ui().changeusername("New");
        ASSERT_TRUE(d.run_until([&] { return d.client().count("update failed") == 1; }, 5));
    }
    board.start_again();
    Device d(board, DeviceOptions().named("restored").server(board.config().url, quick));
    d.settle();
    EXPECT_EQ(stored(others, id, "Name"), "New");
    EXPECT_EQ(stored(others, id, "Score"), high);
    EXPECT_EQ(stored_replay(others, id), replay_a);

    // An ordinary rename knows the board's best from the start's read.
    d.ui().changeusername("Newer");
    d.settle();
    EXPECT_EQ(stored(others, id, "Name"), "Newer");
    EXPECT_EQ(stored(others, id, "Score"), high);
}

// Two saves asked for at once go one after the other, the second with the newest values, so
// the first cannot land last and put an older best or name back.
TEST(OfflineBest, SavesGoOneAtATime) {
    std::string replay_a; // the games' own replays
    Board board(Backend::rest);
    Device d(board, DeviceOptions().server(board.config().url));
    d.settle();
    d.client().notes.clear();
    ASSERT_TRUE(d.play_to_score(40, &replay_a));
    // The end of that game asked for the save; the rename asks again before it is back.
    ASSERT_EQ(d.client().count("update Vorla"), 1u);
    d.ui().changeusername("Cy");
    d.settle();
    const auto sent = positions(d, "update Vorla/Users");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_LT(position(d, "update done"), sent[1]);
    OtherPlayers others(board);
    EXPECT_EQ(stored(others, d.userid(), "Name"), "Cy");
    EXPECT_EQ(stored(others, d.userid(), "Score"), std::to_string(-d.settings().get_int("highestscore")));
}

// Another install owns the record: the board refuses the save, and it is not sent again at
// the next start nor after the next successful read.
TEST(OfflineBest, ARefusedRecordStaysRefused) {
    std::string replay_a; // the games' own replays
    Board board(Backend::rest);
    std::string id;
    {
        Device owner(
            board,
            DeviceOptions().named("owner").with("username", "Ann").with("highestscore", 20).server(board.config().url));
        owner.settle();
        id = owner.userid();
    }
    auto options =
        DeviceOptions().named("other").with("userid", id).with("username", "Mallory").server(board.config().url);
    {
        Device other(board, options);
        other.settle();
        ASSERT_TRUE(other.play_to_score(500, &replay_a));
        other.settle();
        EXPECT_EQ(other.client().count("update failed"), 1u);
        other.client().notes.clear();
        ASSERT_TRUE(other.play_to_score(0)); // the next read succeeds
        other.settle();
        EXPECT_EQ(other.client().count("list done"), 1u);
        EXPECT_EQ(other.client().count("update"), 0u);
    }
    Device again(board, DeviceOptions().named("other").server(board.config().url));
    again.settle();
    EXPECT_EQ(again.client().count("record done"), 1u);
    EXPECT_EQ(again.client().count("update"), 0u);
    OtherPlayers others(board);
    EXPECT_EQ(stored(others, id, "Name"), "Ann");
    EXPECT_EQ(stored(others, id, "Score"), "-20");
}

} // namespace
} // namespace vorla::test
