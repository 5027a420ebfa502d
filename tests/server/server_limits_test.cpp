// What one client can do to everyone else: idle and slow connections, pipelined requests,
// request floods, too many requests and too many records.
#include "raw_connection.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace vorla::test {
using namespace vorla::server;
namespace {

// Starts a real LeaderboardServer on a loopback port for each case and checks the statuses,
// headers and bodies a client gets back. The fixture holds the server, its database file in a
// temporary directory and the port; start() has to run before client() or patch(), which use that
// port. Tests begin from unlimited() and then set just the limit they are about, so the other
// rates stay out of the result. Plain requests go through httplib, while RawConnection holds
// sockets open or sends several requests in one piece.
const std::string id_a = "-NzAAAAAAAAAAAAAAAAA", id_b = "-NzBBBBBBBBBBBBBBBBB";
const std::string token_a(64, 'a'), token_b(64, 'b');
const std::string list_target = "/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40";

class Limits : public testing::Test {
protected:
    // Port 0 lets the system choose a free port, so test runs side by side do not collide. A
    // second call in one test opens the same server.db and finds the records of the first.
    void start(const ServerOptions& options) {
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        port_ = server_->start("127.0.0.1", 0);
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", port_);
        // Targets such as list_target already carry %22 for their quotes, so the client must send
        // paths as they stand.
        c.set_url_encode(false);
        c.set_read_timeout(std::chrono::seconds(3));
        return c;
    }

    // Sends one field under a path key: patch(id_a, -57, token_a) sends
    // {"-NzAAAAAAAAAAAAAAAAA/Score":-57}. No answer at all gives -1, which no HTTP status equals,
    // so a dropped connection fails any comparison.
    int patch(const std::string& id, std::int64_t score, const std::string& token, const std::string& app = "Vorla") {
        auto c = client();
        auto r = c.Patch(fmt::format("/{}/Users.json", app), {{"X-Vorla-Token", token}},
                         fmt::format(R"({{"{}/Score":{}}})", id, score), "application/json");
        return r ? r->status : -1;
    }

    test::TempDir dir_;
    platform::NullLog log_;
    // Declared after the directory and the log so that it is destroyed before them: the server
    // stops while its file and log still exist.
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};

// A rate of zero means no limit. The other options keep their defaults.
ServerOptions unlimited() {
    ServerOptions options;
    options.address_requests_per_second = 0;
    options.token_writes_per_minute = 0;
    options.address_new_records_per_minute = 0;
    return options;
}

TEST_F(Limits, IdleAndTricklingConnectionsDoNotHoldUpOtherClients) {
    auto options = unlimited();
    // Far fewer threads than held connections, so a server that tied a thread to each connection
    // would stall at once.
    options.http.threads = 2;
    start(options);
    std::vector<std::unique_ptr<test::RawConnection>> idle, trickling;
    for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<test::RawConnection>(port_));
    for (int i = 0; i < 16; ++i) {
        trickling.push_back(std::make_unique<test::RawConnection>(port_));
        // The blank line that ends the headers never comes, so each of these requests stays
        // unfinished while the thread below adds a byte to X-Slow every 50 ms.
        trickling.back()->send("GET /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (auto& t : trickling) t->send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // With a thread per connection, these would wait behind the 216 held ones.
    auto c = client();
    // Counted rather than asserted inside the loop: a fatal assertion would return before the
    // join, and destroying a running std::thread ends the whole program.
    int answered = 0;
    for (int i = 0; i < 50; ++i) {
        auto r = c.Get(list_target);
        answered += r && r->status == 200;
    }
    done = true;
    // The thread uses `trickling` and `done` by reference, so it must end before they go out of
    // scope.
    trickle.join();
    EXPECT_EQ(answered, 50);
}

TEST_F(Limits, PipelinedRequestsAreAllAnsweredInOrder) {
    start(unlimited());
    ASSERT_EQ(patch(id_a, -57, token_a), 200);
    test::RawConnection raw(port_);
    const std::string body = R"({"-NzAAAAAAAAAAAAAAAAA/Score":-60})";
    // Content-Length is what marks the end of the JSON body; the last GET follows it with no gap.
    ASSERT_TRUE(raw.send("GET /Vorla/Users/" + id_a +
                         ".json HTTP/1.1\r\nHost: x\r\n\r\n"
                         "GET /Vorla/Nothing.json HTTP/1.1\r\nHost: x\r\n\r\n"
                         "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nX-Vorla-Token: " +
                         token_a + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                         "GET /Vorla/Users/" + id_a + ".json HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto responses = test::split_responses(
        raw.receive_until([](const std::string& text) { return test::split_responses(text).size() >= 4; }));
    ASSERT_EQ(responses.size(), 4u);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(responses[0].body, R"({"Score":-57,"Rank":1})");
    EXPECT_EQ(responses[1].status, 404);
    EXPECT_EQ(responses[2].status, 200);
    // The first read gave -57 and this one gives -60, so the PATCH between them took effect in its
    // turn and was not only answered in its turn.
    EXPECT_EQ(responses[3].body, R"({"Score":-60,"Rank":1})");
}

TEST_F(Limits, OneAddressGets429AfterItsBurstWithRetryAfter) {
    auto options = unlimited();
    // The burst of 5 lets five reads through at once and the sixth is refused. At one request a
    // second the next is due within a second, hence the Retry-After of 1.
    options.address_requests_per_second = 1;
    options.address_burst = 5;
    start(options);
    auto c = client();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(c.Get(list_target)->status, 200) << i;
    auto refused = c.Get(list_target);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
    EXPECT_NE(refused->body.find("too many requests from this address"), std::string::npos) << refused->body;
}

TEST_F(Limits, OneInstallGets429AfterItsWritesWhileOthersStillWrite) {
    auto options = unlimited();
    options.token_writes_per_minute = 1;
    options.token_burst = 3;
    start(options);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(patch(id_a, -i, token_a), 200) << i;
    EXPECT_EQ(patch(id_a, -10, token_a), 429);
    EXPECT_EQ(patch(id_b, -10, token_b), 200);
    // Refused writes change nothing, so they do not count: neither those the rules refuse
    // nor those the store refuses (another install's record).
    for (int i = 0; i < 5; ++i) EXPECT_EQ(patch(id_a, 5, token_b), 400);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(patch(id_a, -12, token_b), 403);
    // The second write that counts for token_b, out of a burst of 3. Had the ten refused ones
    // above counted, this would be a 429.
    EXPECT_EQ(patch(id_b, -11, token_b), 200);
}

TEST_F(Limits, OneAddressMakesABurstOfNewRecordsThenWaitsWhileItsRecordsStillSave) {
    auto options = unlimited();
    options.address_new_records_per_minute = 1;
    options.address_new_records_burst = 3;
    start(options);
    // Ids and tokens are padded to full length: id(3) is -NzC0000000000000003. Each record gets
    // its own token, because a second record under one token would be refused with 403 instead.
    auto id = [](int i) { return fmt::format("-NzC{:016d}", i); };
    auto token = [](int i) { return fmt::format("{:064d}", i); };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(patch(id(i), -5, token(i)), 200) << i;
    auto c = client();
    auto refused = c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token(3)}},
                           fmt::format(R"({{"{}/Score":-5}})", id(3)), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    EXPECT_NE(refused->body.find("new records from this address"), std::string::npos) << refused->body;
    // A missing record reads as null, so the refused write left nothing behind.
    EXPECT_EQ(c.Get("/Vorla/Users/" + id(3) + ".json")->body, "null");
    EXPECT_EQ(patch(id(0), -50, token(0)), 200) << "a record made before still saves";
}

TEST_F(Limits, OnlyIdsShapedAsTheGameMakesThemAreWritten) {
    start(unlimited());
    const std::vector<std::pair<std::string, int>> cases = {
        {"-NzAAAAAAAAAAAAAAAAA", 200}, // 2022
        {"--------------------", 400}, // 1970: sorts before every id the game makes
        {"zzzzzzzzzzzzzzzzzzzz", 400}, // far in the future
        {"-KzAAAAAAAAAAAAAAAAA", 400}, // 2017
    };
    // A token for each case, 63 letters and one digit, so that no case is refused for already
    // having a record. The single digit keeps the length at 64 for up to ten cases.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(patch(cases[i].first, -5, std::string(63, 'k') + std::to_string(i)), cases[i].second)
            << cases[i].first;
}

TEST_F(Limits, AnInstallKeepsOneRecordAndOnlyConfiguredGamesExist) {
    auto options = unlimited();
    options.apps = {"Vorla", "Other"};
    start(options);
    ASSERT_EQ(patch(id_a, -5, token_a), 200);
    // Forty names under one token was the forgery: the second record is refused.
    EXPECT_EQ(patch(id_b, -999, token_a), 403);
    // One record per token holds within a game, so the same id and token that were just refused
    // are accepted in another.
    EXPECT_EQ(patch(id_b, -999, token_a, "Other"), 200);
    EXPECT_EQ(patch(id_a, -5, token_a, "Made-Up"), 404);
    auto c = client();
    auto list = c.Get(list_target);
    EXPECT_EQ(list->body, R"({"-NzAAAAAAAAAAAAAAAAA":{"Score":-5,"Rank":1,"HasReplay":false}})");
    auto unknown = c.Get("/Made-Up/Users.json?orderBy=%22Score%22&limitToFirst=40");
    EXPECT_EQ(unknown->status, 404);
    EXPECT_NE(unknown->body.find("no leaderboard named"), std::string::npos) << unknown->body;
}

// Writes through a browser come from the writing origin only; reads are public.
TEST_F(Limits, OnlyTheWritingOriginGetsItsPreflightAndWriteAnswered) {
    struct Case {
        const char* what;
        std::optional<std::string> origin;
    };
    for (const auto& c : {Case{"one origin", "https://play.example"}, Case{"only the server's own pages", {}}}) {
        SCOPED_TRACE(c.what);
        auto options = unlimited();
        options.allow_origin = c.origin;
        start(options);
        auto cl = client();
        httplib::Request preflight;
        preflight.method = "OPTIONS";
        preflight.path = "/Vorla/Users.json";
        preflight.set_header("Origin", "https://play.example");
        preflight.set_header("Access-Control-Request-Method", "PATCH");
        preflight.set_header("Access-Control-Request-Headers", "content-type, x-vorla-token");
        auto answer = cl.send(preflight);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 204);
        // A header that is absent reads as an empty string, so without a configured origin this
        // checks that none is sent. The preflight is still answered 204; the browser goes by the
        // header.
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), c.origin.value_or(""));
        EXPECT_EQ(answer->get_header_value("Vary"), c.origin ? "Origin" : "");
        EXPECT_NE(answer->get_header_value("Access-Control-Allow-Headers").find("X-Vorla-Token"), std::string::npos);
        auto written = cl.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token_a}, {"Origin", "https://play.example"}},
                                R"({"-NzAAAAAAAAAAAAAAAAA/Score":-5})", "application/json");
        ASSERT_TRUE(written);
        EXPECT_EQ(written->get_header_value("Access-Control-Allow-Origin"), c.origin.value_or(""));
        auto list = cl.Get(list_target, {{"Origin", "https://elsewhere.example"}});
        EXPECT_EQ(list->get_header_value("Access-Control-Allow-Origin"), "*");
        // start() builds the new server before it lets go of the old one, so without this reset
        // two servers would have the same database file open.
        server_.reset();
    }
}

} // namespace
} // namespace vorla::test
