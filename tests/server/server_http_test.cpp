// The server as any HTTP client meets it: every kind of bad request is refused with a JSON
// error and the right status, and leaves the stored records exactly as they were.
#include "support/temp_dir.h"

#include "leaderboard_store/sha256.h"
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace vorla::test {
using namespace vorla::server;
namespace {

// The record that SetUp stores and that the refused requests try to read or change.
const std::string id = "-NzAAAAAAAAAAAAAAAAA";
// The first token owns the seeded record; the others stand for different installs, whose writes
// must go to records of their own.
const std::string token_a(64, 'a'), token_b(64, 'b'), token_c(64, 'c');
// Already percent-encoded (%22 is a double quote), so it relies on a client that does not encode
// it again.
const std::string list_target = "/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40";

// Gives each test a new server on an empty folder with one record, Ann at -57, written through the
// server itself. A test can therefore count on her being first until it adds a better score.
class ServerHttp : public testing::Test {
protected:
    void SetUp() override {
        ServerOptions options;
        options.http.idle_timeout_seconds = 2;
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        port_ = server_->start("127.0.0.1", 0);
        // Doubled braces are literal ones in fmt, and {0} puts the same id into both keys.
        auto seeded = patch(fmt::format(R"({{"{0}/Name":"Ann","{0}/Score":-57}})", id), token_a);
        ASSERT_TRUE(seeded && seeded->status == 200);
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", port_);
        // Targets must reach the server as written: encoding them again would turn %2e%2e into
        // %252e%252e and test something else.
        c.set_url_encode(false);
        c.set_read_timeout(std::chrono::seconds(5));
        return c;
    }

    // An empty token sends no token header at all, which is a different case from a malformed one.
    // The result is false when no response came, so it has to be checked before its status is
    // read.
    httplib::Result patch(const std::string& body, const std::string& token,
                          const std::string& target = "/Vorla/Users.json") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("X-Vorla-Token", token);
        return client().Patch(target, headers, body, "application/json");
    }

    // A fingerprint of what clients can see, compared before and after requests that must change
    // nothing. It covers names, scores, ranks and whether a replay exists, but not a replay's
    // text. A failed read yields a fixed phrase, so it differs from a real answer.
    std::string state() {
        auto c = client();
        auto list = c.Get(list_target);
        auto record = c.Get("/Vorla/Users/" + id + ".json");
        return (list ? list->body : "no list") + " | " + (record ? record->body : "no record");
    }

    // The order matters at the end of a test: the server is destroyed first, then the log and the
    // folder with its database file.
    test::TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};

TEST_F(ServerHttp, ServesTheListAndTheRecordWithRanksAndNeverTheToken) {
    // Scores are stored negated and the lowest comes first, so -60 takes rank 1 and moves Ann's
    // -57 to rank 2.
    ASSERT_EQ(patch(R"({"-NzBBBBBBBBBBBBBBBBB/Score":-60})", token_b)->status, 200);
    auto c = client();
    auto list = c.Get(list_target);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/json");
    // Compared as a whole string, so the order of the records and of their members is fixed too. A
    // record saved without a name has no Name member, not an empty one.
    EXPECT_EQ(list->body, R"({"-NzBBBBBBBBBBBBBBBBB":{"Score":-60,"Rank":1,"HasReplay":false},)"
                          R"("-NzAAAAAAAAAAAAAAAAA":{"Name":"Ann","Score":-57,"Rank":2,"HasReplay":false}})");
    auto record = c.Get("/Vorla/Users/" + id + ".json");
    EXPECT_EQ(record->body, R"({"Name":"Ann","Score":-57,"Rank":2})");
    // A well-formed id without a record is answered with JSON null, not with an error.
    EXPECT_EQ(c.Get("/Vorla/Users/-NzCCCCCCCCCCCCCCCCC.json")->body, "null");

    auto digest = leaderboard_store::sha256(token_a);
    std::string digest_hex;
    // Two digits per byte: 10 must become 0a. With its leading zeros dropped, the digest would be
    // misspelt and the search below could pass without proving anything.
    for (auto b : digest) digest_hex += fmt::format("{:02x}", b);
    // Neither the token nor its SHA-256 digest in hex may appear in an answer.
    for (const auto& body : {list->body, record->body}) {
        EXPECT_EQ(body.find(token_a), std::string::npos);
        EXPECT_EQ(body.find(digest_hex), std::string::npos);
    }
}

// Reads the same list before and after each write, so an answer remembered from before the write
// would be caught.
TEST_F(ServerHttp, ListsFollowWritesThroughTheServerAndStraightToTheFile) {
    auto c = client();
    auto first = c.Get(list_target)->body;
    ASSERT_EQ(patch(R"({"-NzBBBBBBBBBBBBBBBBB/Score":-60})", token_b)->status, 200);
    auto second = c.Get(list_target)->body;
    EXPECT_NE(second, first);
    // The body opens with a brace and a quote, so an id found at offset 2 is the first record of
    // the list.
    EXPECT_EQ(second.find("-NzBBBBBBBBBBBBBBBBB"), 2u) << second;

    // Another program writing the same file, such as a second server or a repair tool.
    leaderboard_store::SqliteStore direct(dir_ / "server.db");
    // This write goes past the running server, which gets no request to tell it that the file has
    // changed. At -70 the new record must come out ahead of -60.
    ASSERT_EQ(direct.write({"Vorla", "-NzCCCCCCCCCCCCCCCCC", "Cy", -70, token_c}).status,
              leaderboard_store::WriteStatus::written);
    auto third = c.Get(list_target)->body;
    EXPECT_EQ(third.find("-NzCCCCCCCCCCCCCCCCC"), 2u) << third;
    // The same list with another limit must give another body; an answer kept for 40 records must
    // not be served for 1.
    EXPECT_NE(c.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=1")->body, third);
}

TEST_F(ServerHttp, KeepsTheReplayOfASaveAndServesItForTheTop40Only) {
    // 40960 characters, a multiple of four, so it is valid base64 without padding.
    const std::string replay(40 * 1024, 'Q'); // a long game, well within the bound
    auto saved = patch(fmt::format(R"({{"{0}/Name":"Ann","{0}/Score":-58,"{0}/Replay":"{1}"}})", id, replay), token_a);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    auto c = client();
    auto watched = c.Get("/Vorla/Users/" + id + "/Replay.json");
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->status, 200);
    // The replay comes back as a JSON string, hence the quotes around it.
    EXPECT_EQ(watched->body, "\"" + replay + "\"");
    EXPECT_EQ(c.Get("/Vorla/Users/" + id + ".json")->body, R"({"Name":"Ann","Score":-58,"Rank":1})");
    // The list only says that a replay exists; its text would make the list far too large. No id
    // or name here contains a run of Qs, so finding one would mean the replay leaked in.
    EXPECT_EQ(c.Get(list_target)->body.find("QQQQ"), std::string::npos);
    EXPECT_EQ(c.Get("/Vorla/Users/-NzCCCCCCCCCCCCCCCCC/Replay.json")->body, "null") << "no such record";

    // 40 better players push Ann to 41st: her replay is no longer served.
    leaderboard_store::SqliteStore direct(dir_ / "server.db");
    // Scores run from -100 to -139, all ahead of Ann's -58, which leaves her exactly one place
    // outside the first 40.
    for (int i = 0; i < 40; ++i) {
        // The prefix and 16 digits make 20 characters. The same id is appended to the token below,
        // so each record has an owner of its own.
        auto other = fmt::format("-NzB{:016d}", i);
        ASSERT_EQ(direct.write({"Vorla", other, "P", -100 - i, std::string(40, 'p') + other}).status,
                  leaderboard_store::WriteStatus::written);
    }
    // The answer is the same null as for a missing record, although the record itself is still
    // served with its rank.
    EXPECT_EQ(c.Get("/Vorla/Users/" + id + "/Replay.json")->body, "null");
    EXPECT_EQ(c.Get("/Vorla/Users/" + id + ".json")->body, R"({"Name":"Ann","Score":-58,"Rank":41})");
}

// Some fields also steer how the request is built: an empty body sends no Content-Type, an empty
// token sends no token header, and an expected status of 415 adds a Content-Encoding header.
struct BadRequest {
    const char* what;
    const char* method;
    std::string target;
    std::string body;
    std::string token;
    int status;
};

std::vector<BadRequest> bad_requests() {
    const std::string users = "/Vorla/Users.json";
    // The value is pasted in as raw JSON, so a text value must bring its own quotes: Score with
    // -1.5 gives a number, Name with "x" in quotes gives a string.
    auto field = [](const std::string& name, const std::string& json) {
        return fmt::format(R"({{"{}/{}":{}}})", id, name, json);
    };
    // Several values sit just past an edge. 18446744073709551615 would become -1 if forced into a
    // signed 64-bit integer. The byte C3 opens a two-byte UTF-8 sequence that 28 cannot continue.
    // QUFBQQ has six characters, not a multiple of four. The long replay has 49156, which is a
    // multiple of four, so its length alone is at fault. In "half good, half bad" the name is
    // valid, and must still not be stored when the score is refused.
    return {
        {"malformed JSON", "PATCH", users, R"({"x":)", token_a, 400},
        {"an array body", "PATCH", users, "[1]", token_a, 400},
        {"score as text", "PATCH", users, field("Score", R"("-1")"), token_a, 400},
        {"real score", "PATCH", users, field("Score", "-1.5"), token_a, 400},
        {"positive score", "PATCH", users, field("Score", "18446744073709551615"), token_a, 400},
        {"name as number", "PATCH", users, field("Name", "7"), token_a, 400},
        {"name as object", "PATCH", users, field("Name", R"({"a":1})"), token_a, 400},
        {"raw bytes that are not UTF-8", "PATCH", users, field("Name", "\"\xC3\x28\""), token_a, 400},
        {"lone surrogate", "PATCH", users, field("Name", R"("\ud800")"), token_a, 400},
        {"escaped control character", "PATCH", users, field("Name", R"("bell\u0007")"), token_a, 400},
        {"rank written", "PATCH", users, field("Rank", "1"), token_a, 400},
        {"half good, half bad", "PATCH", users, fmt::format(R"({{"{0}/Name":"Changed","{0}/Score":5}})", id), token_a,
         400},
        {"a number beyond a double", "PATCH", users, "[1e400]", token_a, 400},
        {"a score beyond a double", "PATCH", users, field("Score", "-1e400"), token_a, 400},
        {"compressed body", "PATCH", users, field("Score", "-99"), token_a, 415},
        {"deep nesting", "PATCH", users, std::string(200, '[') + std::string(200, ']'), token_a, 400},
        {"dot-dot segment", "GET", "/Vorla/../Users.json", "", "", 400},
        {"encoded dot-dot", "GET", "/Vorla/Users/%2e%2e.json", "", "", 400},
        {"encoded slashes", "PATCH", "/Vorla/Users/..%2F..%2Fx.json", field("Name", R"("x")"), token_a, 400},
        {"encoded slash between segments", "GET", "/Vorla%2FUsers/" + id + ".json", "", "", 400},
        {"encoded NUL", "GET", "/Vorla%00/Users.json", "", "", 400},
        {"short player id", "GET", "/Vorla/Users/abc.json", "", "", 400},
        {"unknown collection", "GET", "/Vorla/Scores.json", "", "", 404},
        {"no .json", "GET", "/Vorla/Users", "", "", 404},
        {"below a record", "GET", "/Vorla/Users/" + id + "/Name.json", "", "", 404},
        {"limit over 100", "GET", "/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=101", "", "", 400},
        {"limit not a number", "GET", "/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=4x", "", "", 400},
        {"unquoted orderBy", "GET", "/Vorla/Users.json?orderBy=Score&limitToFirst=40", "", "", 400},
        {"other orderBy", "GET", "/Vorla/Users.json?orderBy=%22Name%22&limitToFirst=40", "", "", 400},
        {"unknown parameter", "GET", "/Vorla/Users.json?orderBy=%22Score%22&limitToLast=4", "", "", 400},
        {"whole collection", "GET", "/Vorla/Users.json", "", "", 400},
        {"missing token", "PATCH", users, field("Score", "-99"), "", 401},
        {"malformed token", "PATCH", users, field("Score", "-99"), "short", 401},
        {"another install's token", "PATCH", users, field("Score", "-99"), token_b, 403},
        {"PUT", "PUT", users, field("Score", "-99"), token_a, 405},
        {"POST", "POST", users, field("Score", "-99"), token_a, 405},
        {"DELETE", "DELETE", "/Vorla/Users/" + id + ".json", "", token_a, 405},
        {"replay as a number", "PATCH", users, field("Replay", "7"), token_a, 400},
        {"replay not base64", "PATCH", users, field("Replay", R"("QUF*")"), token_a, 400},
        {"replay unpadded", "PATCH", users, field("Replay", R"("QUFBQQ")"), token_a, 400},
        {"empty replay", "PATCH", users, field("Replay", R"("")"), token_a, 400},
        {"replay over its bound", "PATCH", users, field("Replay", "\"" + std::string(48 * 1024 + 4, 'A') + "\""),
         token_a, 400},
        {"a replay written on its own path", "PATCH", "/Vorla/Users/" + id + "/Replay.json", R"({"x":1})", token_a,
         400},
        {"below a replay", "GET", "/Vorla/Users/" + id + "/Replay/x.json", "", "", 404},
        {"oversized body", "PATCH", users, field("Name", "\"" + std::string(70000, 'x') + "\""), token_a, 413},
    };
}

TEST_F(ServerHttp, RefusesEveryKindOfBadRequestWithAJsonErrorAndChangesNothing) {
    auto before = state();
    for (const auto& r : bad_requests()) {
        // Built by hand because the method varies from case to case and the path must go out
        // exactly as listed.
        httplib::Request request;
        request.method = r.method;
        request.path = r.target;
        request.body = r.body;
        if (!r.body.empty()) request.set_header("Content-Type", "application/json");
        // Only the header claims compression; the body stays plain JSON.
        if (r.status == 415) request.set_header("Content-Encoding", "gzip");
        if (!r.token.empty()) request.set_header("X-Vorla-Token", r.token);
        // A new client for each case, so a connection closed after one refusal cannot disturb the
        // next.
        auto response = client().send(request);
        ASSERT_TRUE(response) << r.what;
        EXPECT_EQ(response->status, r.status) << r.what << ": " << response->body;
        // With exceptions off, text that is not JSON gives a discarded value. That is not an
        // object, so the condition below stops before it looks up the error member.
        auto body = nlohmann::json::parse(response->body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body["error"].is_string() && !body["error"].get<std::string>().empty())
            << r.what << ": " << response->body;
        // A refused method must be answered with the list of methods that are allowed.
        if (r.status == 405) {
            EXPECT_EQ(response->get_header_value("Allow"), "GET, PATCH, OPTIONS") << r.what;
        }
    }
    // Checked once after all the cases: a change made by any of them shows here, though not which
    // one made it.
    EXPECT_EQ(state(), before);
}

// A body from a content provider without a length is sent chunked, so no Content-Length announces
// its size and the server has to notice the excess while reading.
TEST_F(ServerHttp, RefusesAnOversizedBodySentInChunks) {
    auto before = state();
    std::string chunk(1024, ' ');
    httplib::Headers headers{{"X-Vorla-Token", token_a}};
    auto response = client().Patch(
        "/Vorla/Users.json", headers,
        [&](std::size_t offset, httplib::DataSink& sink) {
            // The offset is the number of bytes sent so far, so 80 chunks of 1024 go out, 81920
            // bytes in all, before done() ends the body.
            if (offset < 80 * chunk.size()) sink.write(chunk.data(), chunk.size());
            else sink.done();
            // Returning false would make the client cancel the request, and there would be no
            // status to check.
            return true;
        },
        "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 413);
    EXPECT_EQ(state(), before);
}

} // namespace
} // namespace vorla::test
