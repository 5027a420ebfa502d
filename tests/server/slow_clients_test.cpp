// Slow clients cannot hold the server's slots: a request must arrive whole within its
// deadline however it trickles, one client gets a bounded share of the connections, and
// when all are taken the slowest give way to a new client.
#include "raw_connection.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace vorla::test {
using namespace vorla::server;
namespace {

const std::string read_request = "GET /Vorla/Users/-NzAAAAAAAAAAAAAAAAA.json HTTP/1.1\r\nHost: x\r\n\r\n";

class SlowClients : public testing::Test {
protected:
    void start(std::size_t max_connections, std::size_t per_client, unsigned deadline_ms) {
        ServerOptions options;
        options.address_requests_per_second = 0;
        options.http.max_connections = max_connections;
        options.http.connections_per_address = per_client;
        options.http.request_deadline_ms = deadline_ms;
        options.http.idle_timeout_seconds = 60; // only the deadline can end a trickling client here
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        port_ = server_->start("127.0.0.1", 0);
    }

    // A client that has sent part of a request head and sends a byte now and then.
    std::unique_ptr<test::RawConnection> slow(const char* source) {
        auto c = std::make_unique<test::RawConnection>(port_, source);
        c->send("GET /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        return c;
    }

    bool answered(const char* source) {
        test::RawConnection c(port_, source);
        if (!c.send(read_request)) return false;
        auto text = c.receive_until([](const std::string& t) { return !test::split_responses(t).empty(); },
                                    std::chrono::seconds(3));
        auto responses = test::split_responses(text);
        return responses.size() == 1 && responses[0].status == 200;
    }

    // How many of `connections` the server closes, waiting up to `timeout` for the first.
    static std::size_t closed_within(const std::vector<test::RawConnection*>& connections,
                                     std::chrono::milliseconds timeout) {
        std::vector<bool> closed(connections.size(), false);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t count = 0;
        do {
            for (std::size_t i = 0; i < connections.size(); ++i)
                if (!closed[i] && connections[i]->closed_by_server(std::chrono::milliseconds(10))) {
                    closed[i] = true;
                    ++count;
                }
        } while (count == 0 && std::chrono::steady_clock::now() < deadline);
        return count;
    }

    test::TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};

TEST_F(SlowClients, ATricklingHeadIsClosedAtItsDeadlineAndAKeptConnectionWaitsNoLonger) {
    start(100, 0, 800);
    auto trickling = slow("127.0.0.2");
    auto kept = std::make_unique<test::RawConnection>(port_, "127.0.0.3");
    ASSERT_TRUE(kept->send(read_request));
    ASSERT_EQ(test::split_responses(kept->receive_until([](const std::string& t) {
                  return !test::split_responses(t).empty();
              })).size(),
              1u);
    // A byte every 100 ms keeps the connection busy far longer than the idle timeout would let
    // an idle one live; only the whole deadline ends it.
    bool closed = false;
    for (int i = 0; i < 50 && !closed; ++i) {
        closed = !trickling->send("a") || trickling->closed_by_server(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(closed) << "still open after 5 s of trickling";
    EXPECT_TRUE(kept->closed_by_server(std::chrono::seconds(3))) << "a kept-alive connection waits as long";
    EXPECT_TRUE(answered("127.0.0.3"));
}

TEST_F(SlowClients, OneClientGetsItsShareAndWhenAllSlotsAreTakenTheSlowestGiveWay) {
    // A deadline far beyond the checks, so that under a slow build none of the heads reaches it
    // and every one that closes gave way.
    start(28, 8, 8000);
    std::vector<std::unique_ptr<test::RawConnection>> held;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
        for (int i = 0; i < 8; ++i) held.push_back(slow(source));
    // A ninth from one address makes one of its nine go while the others hold on: which one is
    // the order the server's event loops took them in, not the order they were opened.
    auto ninth = std::make_unique<test::RawConnection>(port_, "127.0.0.2");
    ninth->send(read_request);
    std::vector<test::RawConnection*> same_address{ninth.get()};
    for (int i = 0; i < 8; ++i) same_address.push_back(held[i].get());
    EXPECT_EQ(closed_within(same_address, std::chrono::seconds(2)), 1u);
    std::erase_if(held, [](const auto& h) { return h->closed_by_server(std::chrono::milliseconds(10)); });
    // Four slots were still free: the address's limit turned it away, not a full server.
    for (int i = 0; i < 4; ++i) held.push_back(slow("127.0.0.5"));
    // Every slot is held by a slow head. Once they have waited a quarter of their deadline, a
    // new client's read is answered at once, by closing the slowest of them, not at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(answered("127.0.0.9")) << i;
    std::size_t gave_way = 0;
    for (auto& h : held) gave_way += h->closed_by_server(std::chrono::milliseconds(10));
    EXPECT_GE(gave_way, 1u) << "no slow connection gave way";
    EXPECT_LE(gave_way, 5u) << "more gave way than new clients came";
}

// When a few addresses hold every slot, the one holding the most gives way to a client holding
// fewer at once, however fresh its connections, and never to itself.
TEST_F(SlowClients, WhenAllSlotsAreTakenTheHeaviestClientGivesWayToALighterOneAtOnce) {
    start(24, 20, 8000); // the limit per client out of the way; none waits a quarter of this
    std::vector<std::unique_ptr<test::RawConnection>> heavy, light;
    for (int i = 0; i < 16; ++i) heavy.push_back(slow("127.0.0.2"));
    for (int i = 0; i < 8; ++i) light.push_back(slow("127.0.0.3"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // all are open
    EXPECT_TRUE(answered("127.0.0.9"));
    std::size_t heavy_closed = 0, light_closed = 0;
    for (auto& h : heavy) heavy_closed += h->closed_by_server(std::chrono::milliseconds(10));
    for (auto& l : light) light_closed += l->closed_by_server(std::chrono::milliseconds(10));
    EXPECT_EQ(heavy_closed, 1u);
    EXPECT_EQ(light_closed, 0u);
    // The heaviest client's newcomer finds no lighter client to take from, and none of the
    // others has waited a quarter of its deadline: it is turned away.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the read's slot is free again
    heavy.push_back(slow("127.0.0.2"));
    EXPECT_FALSE(heavy.back()->closed_by_server(std::chrono::milliseconds(100))) << "the free slot was its";
    auto again = slow("127.0.0.2");
    EXPECT_TRUE(again->closed_by_server(std::chrono::milliseconds(500)));
    light_closed = 0;
    for (auto& l : light) light_closed += l->closed_by_server(std::chrono::milliseconds(10));
    EXPECT_EQ(light_closed, 0u);
}

} // namespace
} // namespace vorla::test
