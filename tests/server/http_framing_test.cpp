// Requests whose framing two readers of the same bytes (a proxy in front, and this server)
// could take apart differently are refused and end their connection, so that no request
// hides inside another; the query is read strictly.
#include "raw_connection.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::server;
namespace {

// Stops after the request line, with no header and no blank line, so that each case supplies its
// own Host lines, or none, and then closes the head itself.
const std::string list = "GET /Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40 HTTP/1.1\r\n";
// Also left open: a case appends its framing headers, the empty line that ends the head, and the
// body.
const std::string patch = "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nX-Vorla-Token: " + std::string(64, 'a') +
                          "\r\nContent-Type: application/json\r\n";
// A complete request placed behind the bytes under test. If the server went on to read it as a
// request, a second response would come back and the count of one would fail.
const std::string hidden = "GET /Vorla/Users/-NzAAAAAAAAAAAAAAAAA.json HTTP/1.1\r\nHost: x\r\n\r\n";

// The count n includes orderBy, which is why the loop starts at 1: 2 gives orderBy and one
// limitToFirst, 33 gives orderBy and 32 of them.
std::string many_params(int n) {
    std::string target = "GET /Vorla/Users.json?orderBy=%22Score%22";
    for (int i = 1; i < n; ++i) target += "&limitToFirst=1";
    return target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

class Framing : public testing::Test {
protected:
    void SetUp() override {
        ServerOptions options;
        // The cases follow each other quickly from one address, so both rates are set to zero to
        // have them judged by their framing and not by how many there are.
        options.address_requests_per_second = 0;
        options.token_writes_per_minute = 0;
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        // Port 0 lets the system pick a free port; the tests connect to the number that start
        // returns.
        port_ = server_->start("127.0.0.1", 0);
    }

    // Members are destroyed in reverse order, so the server goes before the log it writes to and
    // the folder that holds its database.
    test::TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};

TEST_F(Framing, AmbiguousRequestsAreRefusedAndEndTheirConnection) {
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // In "two lengths", a reader that believes 2 ends the body after {} and takes what follows for
    // a new request, while one that believes 40 swallows the next 38 bytes as body. The NULs are
    // added as std::string(1, '\0') because a NUL inside a literal would cut it short when it is
    // converted to a string.
    const std::vector<Case> cases = {
        {"no Host", list + "\r\n" + hidden, 400},
        {"two Host headers", list + "Host: a\r\nHost: b\r\n\r\n" + hidden, 400},
        {"a NUL in a header value", list + "Host: x\r\nX-Note: a" + std::string(1, '\0') + "b\r\n\r\n" + hidden, 400},
        {"a NUL in the Host", list + "Host: x" + std::string(1, '\0') + "y\r\n\r\n" + hidden, 400},
        {"Content-Length with Transfer-Encoding",
         patch + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden, 400},
        {"two lengths", patch + "Content-Length: 2\r\nContent-Length: 40\r\n\r\n{}" + hidden, 400},
        {"an unknown transfer coding", patch + "Transfer-Encoding: gzip\r\n\r\n" + hidden, 501},
        {"chunked after another coding", patch + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + hidden, 501},
        {"chunked on two lines", patch + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         501},
        {"Content-Encoding id", patch + "Content-Encoding: id\r\nContent-Length: 2\r\n\r\n{}" + hidden, 415},
        {"a second Content-Encoding line",
         patch + "Content-Encoding: identity\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}" + hidden, 415},
        {"identity then gzip on one line",
         patch + "Content-Encoding: identity, gzip\r\nContent-Length: 2\r\n\r\n{}" + hidden, 415},
        {"500 query parameters", many_params(500) + hidden, 431},
        {"33 query parameters", many_params(33) + hidden, 431},
    };
    // Each case needs its own connection, since a refusal is expected to end the one it came on.
    for (const auto& c : cases) {
        test::RawConnection raw(port_);
        ASSERT_TRUE(raw.send(c.bytes)) << c.what;
        // Returns as soon as the server closes; only a connection left open costs the full three
        // seconds.
        auto text = raw.receive_all(std::chrono::milliseconds(3000));
        auto responses = test::split_responses(text);
        // An assertion and not an expectation, because responses[0] is read next and must exist.
        ASSERT_EQ(responses.size(), 1u) << c.what << ": " << text.substr(0, 200);
        EXPECT_EQ(responses[0].status, c.status) << c.what << ": " << responses[0].body;
        EXPECT_TRUE(raw.closed_by_server(std::chrono::milliseconds(100))) << c.what << ": the connection stays open";
    }
}

// The near neighbours of the refused requests, so that strictness does not spread to legal
// spellings such as capitals in a coding's name.
TEST_F(Framing, WellFramedRequestsStillPass) {
    const std::string body = R"({"-NzAAAAAAAAAAAAAAAAA/Score":-5})";
    // Chunk sizes are hexadecimal in HTTP, hence {:x}: a body of 26 bytes would be announced as
    // 1a.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"HTTP/1.0 without Host", "GET /Vorla/Users/-NzAAAAAAAAAAAAAAAAA.json HTTP/1.0\r\n\r\n"},
        {"Content-Encoding identity in capitals",
         patch + "Content-Encoding: IDENTITY\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body},
        {"chunked",
         patch + "Transfer-Encoding: Chunked\r\n\r\n" + fmt::format("{:x}\r\n", body.size()) + body + "\r\n0\r\n\r\n"},
        {"the two query parameters of a list", many_params(2)},
    };
    for (const auto& [what, bytes] : cases) {
        test::RawConnection raw(port_);
        ASSERT_TRUE(raw.send(bytes)) << what;
        // Stops at the first complete response, because a connection that is kept open would make
        // receive_all wait out its whole timeout.
        auto responses = test::split_responses(raw.receive_until(
            [](const std::string& text) { return !test::split_responses(text).empty(); }, std::chrono::seconds(3)));
        ASSERT_EQ(responses.size(), 1u) << what;
        // Integer division maps 400 to 499 onto 4, so any client error fails here whatever its
        // exact number.
        EXPECT_NE(responses[0].status / 100, 4) << what << ": " << responses[0].body;
    }
}

// Each query looks valid to a reader that stops early or keeps one of two values. The first
// decodes to "Score" in quotes, a NUL and junk: a comparison that ends at the NUL would accept it.
TEST_F(Framing, QueryValuesAreReadWhole) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a NUL after the child", "orderBy=%22Score%22%00junk&limitToFirst=40"},
        {"a line feed", "orderBy=%22Score%22%0A&limitToFirst=40"},
        {"orderBy twice", "orderBy=%22Score%22&orderBy=%22Name%22&limitToFirst=40"},
        {"limitToFirst twice", "orderBy=%22Score%22&limitToFirst=40&limitToFirst=100"},
        {"text after the quotes", "orderBy=%22Score%22x&limitToFirst=40"},
    };
    for (const auto& [what, query] : cases) {
        test::RawConnection raw(port_);
        ASSERT_TRUE(raw.send("GET /Vorla/Users.json?" + query + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        auto responses = test::split_responses(raw.receive_until(
            [](const std::string& text) { return !test::split_responses(text).empty(); }, std::chrono::seconds(3)));
        ASSERT_EQ(responses.size(), 1u) << what;
        EXPECT_EQ(responses[0].status, 400) << what << ": " << responses[0].body;
    }
}

} // namespace
} // namespace vorla::test
