// A server that is down or never answers must give the game an error completion within the
// timeout, from a bounded number of threads, and never hold up the main thread.
#include "support/await.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using namespace platform::database;
using namespace std::chrono_literals;

// Copies each line into a string of its own, since a string_view does not keep its text alive;
// tests can then count what was logged.
class CollectingLog final : public platform::Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class RestFailures : public testing::Test {
protected:
    // Builds a client with timeouts of 300 ms so that failing requests end quickly. The client
    // borrows the fixture's queue, settings and log; tests hold it in a local variable, so it is
    // destroyed before them.
    std::unique_ptr<DatabaseClient> client(std::string url, std::size_t workers = 2, std::size_t pending = 32,
                                           std::chrono::milliseconds read_timeout = 300ms) {
        DatabaseConfig config;
        config.url = std::move(url);
        config.connect_timeout = 300ms;
        config.read_timeout = read_timeout;
        config.workers = workers;
        config.max_pending = pending;
        return make_database_client(config, queue_, *settings_, log_);
    }
    static std::string url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

    TempDir dir_;
    CollectingLog log_;
    // Must stay below dir_ and log_, which its initialiser uses. Members are destroyed in reverse
    // order, so the store goes before the folder it lives in.
    std::unique_ptr<platform::SettingsStore> settings_ = platform::open_sqlite_settings(dir_ / "s.settings", log_);
    platform::MainThreadQueue queue_;
};

TEST_F(RestFailures, AServerThatIsDownFaultsReadsAndWrites) {
    // Opening a server and closing it again yields a port on which nothing should be listening, so
    // the fault comes from connecting and not from waiting for a reply.
    SilentServer gone;
    int port = gone.port();
    gone.close();
    auto c = client(url(port));
    auto root = c->reference("Vorla/Users");
    auto read = await_read(queue_, root.child(root.push().key()));
    ASSERT_TRUE(read.fault);
    EXPECT_NE(read.fault->message.find("cannot connect"), std::string::npos) << read.fault->message;
    auto write = await_write(queue_, root, {{root.push().key() + "/Score", std::int64_t{0}}});
    EXPECT_TRUE(write.fault);
}

TEST_F(RestFailures, AServerThatNeverAnswersFaultsWithinTheTimeout) {
    SilentServer silent;
    auto c = client(url(silent.port()));
    auto root = c->reference("Vorla/Users");
    // The 3 s given here is ten times the client's read timeout of 300 ms, which leaves room for a
    // slow machine.
    auto read = await<ReadOutcome>(
        queue_, [&](auto done) { root.order_by_child("Score").limit_to_first(40).get(done); }, 3s);
    ASSERT_TRUE(read.fault);
    EXPECT_NE(read.fault->message.find("did not answer"), std::string::npos) << read.fault->message;
    auto write = await<WriteOutcome>(
        queue_,
        [&](auto done) {
            root.update_children({{root.push().key() + "/Score", std::int64_t{0}}}, done);
        },
        3s);
    EXPECT_TRUE(write.fault);
}

TEST_F(RestFailures, RequestsPastTheBoundFaultAtOnceAndTheRestWithinTheirTimeouts) {
    SilentServer silent;
    auto c = client(url(silent.port()), 1, 2);
    auto record = c->reference("Vorla/Users").child("-NzAAAAAAAAAAAAAAAAA");
    std::vector<ReadOutcome> outcomes;
    auto collect = [&](const ReadOutcome& o) { outcomes.push_back(o); };
    // Sent alone, ahead of the rest, so that it has left the waiting line before they arrive. If
    // it still held one of the two waiting places, four of the next five would be refused instead
    // of three.
    record.get(collect);
    std::this_thread::sleep_for(50ms); // the worker takes the first request
    for (int i = 0; i < 5; ++i) record.get(collect);
    // One request runs, two wait; three are refused before any network work.
    while (queue_.outstanding() > 3) std::this_thread::sleep_for(1ms);
    queue_.drain();
    ASSERT_EQ(outcomes.size(), 3u);
    for (const auto& o : outcomes) EXPECT_NE(o.fault->message.find("too many"), std::string::npos);
    // The other three run one after another on the single worker, so their 300 ms read timeouts
    // add up to about 0.9 s, well inside the 5 s.
    EXPECT_TRUE(queue_.settle(5s));
    queue_.drain();
    ASSERT_EQ(outcomes.size(), 6u);
    for (const auto& o : outcomes) EXPECT_TRUE(o.fault);
}

TEST_F(RestFailures, ClosingTheClientEndsRequestsInFlightWithFaults) {
    SilentServer silent;
    // Declared outside the inner scope because the callbacks hold a reference to it and are still
    // to run, from drain, after the client is gone.
    std::vector<ReadOutcome> outcomes;
    {
        // With two workers and four requests, closing meets two requests in flight and two
        // waiting, and all four must end in a fault. The read timeout of 30 s is far above the 2 s
        // allowed below, so a close that waited for it would show.
        auto c = client(url(silent.port()), 2, 8, 30s);
        auto record = c->reference("Vorla/Users").child("-NzAAAAAAAAAAAAAAAAA");
        for (int i = 0; i < 4; ++i) record.get([&](const ReadOutcome& o) { outcomes.push_back(o); });
        std::this_thread::sleep_for(50ms); // let the workers reach the silent server
    }
    EXPECT_TRUE(queue_.settle(2s)) << "closing must not wait out a 30 s timeout";
    queue_.drain();
    ASSERT_EQ(outcomes.size(), 4u);
    for (const auto& o : outcomes) EXPECT_TRUE(o.fault);
}

TEST_F(RestFailures, AMalformedUrlFaultsEveryRequestAndIsLogged) {
    // Each address is wrong in its own way: a scheme other than http, no scheme, a user name, a
    // query, and no host.
    for (const char* bad :
         {"ftp://example", "127.0.0.1:8080", "http://user@host", "http://host/path?query", "http://"}) {
        // Cleared on each pass so that the count of one below belongs to this address alone,
        // covering both the making of the client and the read.
        log_.lines.clear();
        auto c = client(bad);
        auto read = await_read(queue_, c->reference("Vorla/Users/-NzAAAAAAAAAAAAAAAAA"));
        ASSERT_TRUE(read.fault) << bad;
        EXPECT_NE(read.fault->message.find("URL"), std::string::npos) << read.fault->message;
        EXPECT_EQ(log_.lines.size(), 1u) << bad;
    }
}

} // namespace
} // namespace vorla::test
