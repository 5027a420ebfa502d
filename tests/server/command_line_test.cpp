/*
 * Passes argument lists to the server's command line parser and checks what comes back. A good
 * line fills the options; a bad one leaves them empty and gives a problem text, and a request for
 * help leaves both empty. The options must therefore be tested before they are read, which the
 * fatal checks here do. The origin allowed to write is worked out afterwards from the parsed
 * options.
 */
#include "server/command_line.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::server;
namespace {

// Three lines: the bare minimum to see the defaults, the same settings given in another order, and
// the optional ones.
TEST(CommandLine, ReadsTheOptionsWithTheirDefaults) {
    auto parsed = parse_command_line({"--db", "board.db", "--port", "8080"});
    ASSERT_TRUE(parsed.options) << parsed.problem;
    EXPECT_EQ(parsed.options->db, "board.db");
    EXPECT_EQ(parsed.options->port, 8080);
    EXPECT_EQ(parsed.options->host, "127.0.0.1");
    EXPECT_EQ(parsed.options->threads, 4u);

    parsed = parse_command_line({"--port", "0", "--host", "0.0.0.0", "--threads", "4", "--db", "x.db"});
    ASSERT_TRUE(parsed.options) << parsed.problem;
    // Port 0 is a valid value and must not be taken for a missing port.
    EXPECT_EQ(parsed.options->port, 0);
    EXPECT_EQ(parsed.options->host, "0.0.0.0");
    EXPECT_EQ(parsed.options->threads, 4u);

    // Here --behind-proxy is followed directly by another option: it takes no value and sets one
    // hop.
    parsed = parse_command_line({"--redis", "unix:///run/redis.sock", "--port", "1", "--behind-proxy", "--apps",
                                 "Vorla,Vorla-Beta", "--web", "site", "--requests-per-second", "0"});
    ASSERT_TRUE(parsed.options) << parsed.problem;
    EXPECT_EQ(parsed.options->redis, "unix:///run/redis.sock");
    EXPECT_TRUE(parsed.options->db.empty());
    EXPECT_EQ(parsed.options->proxy_hops, 1u);
    EXPECT_EQ(parsed.options->apps, (std::vector<std::string>{"Vorla", "Vorla-Beta"}));
    EXPECT_EQ(parsed.options->web, "site");
    // A rate of zero is accepted, not refused as out of range.
    EXPECT_EQ(parsed.options->requests_per_second, 0);
}

// A server of the API alone serves games from elsewhere; one that serves the page too was set
// up for that page, so only it may write unless an origin is named.
TEST(CommandLine, TheWritingOriginIsAnyForTheApiAloneAndTheServersOwnWithItsPage) {
    struct Case {
        std::vector<std::string> extra;
        // Empty means that no other origin is named, so only the server's own page may write.
        std::optional<std::string> origin;
    };
    // With --web alone the origin is empty, and a named origin wins with or without a page.
    for (const auto& c : {Case{{}, "*"}, Case{{"--web", "site"}, std::nullopt},
                          Case{{"--web", "site", "--allow-origin", "https://a.example"}, "https://a.example"},
                          Case{{"--allow-origin", "https://a.example"}, "https://a.example"}}) {
        std::vector<std::string> args = {"--db", "x.db", "--port", "1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto parsed = parse_command_line(args);
        ASSERT_TRUE(parsed.options) << parsed.problem;
        EXPECT_EQ(writing_origin(*parsed.options), c.origin) << testing::PrintToString(c.extra);
    }
}

// Each refused line must leave the options empty, so a caller cannot start a server on half-read
// settings.
TEST(CommandLine, SaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The store cases cover both ends, none given and two given. "80a" shows that a number must be
    // read to its end, "-1" that a value may begin with a dash and is then judged by its range,
    // and "Vorla," that an empty name after the last comma is refused.
    const std::vector<Case> cases = {
        {{"--port", "8080"}, "give one of --db FILE and --redis URL"},
        {{"--db", "x.db", "--redis", "redis://h:1", "--port", "1"}, "give one of"},
        {{"--db", "x.db"}, "--port is required"},
        {{"--db", "x.db", "--port", "65536"}, "0 to 65535"},
        {{"--db", "x.db", "--port", "80a"}, "0 to 65535"},
        {{"--db", "x.db", "--port", "-1"}, "0 to 65535"},
        {{"--db", "x.db", "--port", "1", "--threads", "0"}, "1 to 256"},
        {{"--db", "x.db", "--port"}, "needs a value"},
        {{"--db", "x.db", "--port", "1", "--verbose", "yes"}, "unknown option"},
        {{"--db", "x.db", "--port", "1", "--apps", "Vorla,../x"}, "--apps takes names"},
        {{"--db", "x.db", "--port", "1", "--apps", "Vorla,"}, "--apps takes names"},
        {{"--db", "x.db", "--port", "1", "--writes-per-minute", "-1"}, "0 to 1000000"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_command_line(c.args);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.problem.find(c.says), std::string::npos) << parsed.problem;
    }
    // Help gives no options either, but its empty problem text lets a caller tell it from a
    // mistake.
    auto help = parse_command_line({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_TRUE(help.problem.empty());
}

// The scene file is what turns checking on: without the option verify_scene stays unset.
TEST(CommandLine, ChecksReplaysOnlyWhenAskedWithTheSceneToPlayThemOn) {
    auto parsed = parse_command_line({"--db", "x.db", "--port", "1"});
    ASSERT_TRUE(parsed.options);
    EXPECT_FALSE(parsed.options->verify_scene);
    parsed = parse_command_line({"--db", "x.db", "--port", "1", "--verify-replays", "scene.json", "--verify-threads",
                                 "3", "--replay-cpu-ms", "800", "--install-replay-cpu-ms", "0"});
    ASSERT_TRUE(parsed.options) << parsed.problem;
    EXPECT_EQ(parsed.options->verify_scene, "scene.json");
    EXPECT_EQ(parsed.options->verify_threads, 3u);
    EXPECT_EQ(parsed.options->replay_cpu_ms, 800);
    // Zero is allowed for this limit, while --replay-cpu-ms starts at 1, as the refused lines
    // below show.
    EXPECT_EQ(parsed.options->install_replay_cpu_ms, 0);
    // Each pair is added to a line that is valid by itself, so the refusal can only come from the
    // added option. An empty scene name counts as not given.
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--verify-replays", ""}, "needs the scene file"},
             {{"--replay-cpu-ms", "0"}, "1 to 600000"},
             {{"--verify-threads", "0"}, "1 to 256"},
         }) {
        std::vector<std::string> line = {"--db", "x.db", "--port", "1"};
        line.insert(line.end(), args.begin(), args.end());
        auto refused = parse_command_line(line);
        EXPECT_FALSE(refused.options);
        EXPECT_NE(refused.problem.find(says), std::string::npos) << refused.problem;
    }
}

} // namespace
} // namespace vorla::test
