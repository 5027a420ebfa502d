#include "platform/analytics/collector_sender.h"

#include "loopback_collector.h"
#include "platform/analytics/event_journal.h"
#include "platform/analytics/local_analytics.h"
#include "platform/core/main_thread_queue.h"
#include "support/kept_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using namespace std::chrono_literals;

CollectorOptions quick_options(std::string url) {
    CollectorOptions options;
    options.url = std::move(url);
    options.interval = 10ms;
    options.longest_wait = 40ms;
    options.timeout = 2s;
    return options;
}

// An address where nothing listens: a collector that has just been shut down.
std::string dead_url() { return test::LoopbackCollector().url(); }

class AnalyticsCollector : public ::testing::Test {
protected:
    std::shared_ptr<EventJournal> journal(const std::filesystem::path& folder, JournalLimits limits = {}) {
        return std::make_shared<EventJournal>(folder, "design", log, limits);
    }
    std::unique_ptr<CollectorSender> sender(std::string url, std::shared_ptr<EventJournal> journal) {
        return std::make_unique<CollectorSender>(
            quick_options(std::move(url)), std::vector<std::shared_ptr<EventJournal>>{std::move(journal)}, queue, log);
    }
    static void append_events(EventJournal& journal, int from, int to) {
        for (int i = from; i <= to; ++i) journal.append(fmt::format(R"("name":"e{}","value":{})", i, i));
    }
    // Plays the main thread (the sender's log lines come through the queue) until a line
    // holding `text` has been written.
    bool wait_for_log(std::string_view text) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            queue.drain();
            if (std::any_of(log.lines.begin(), log.lines.end(),
                            [&](const auto& line) { return line.find(text) != std::string::npos; }))
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    static bool wait_until_sent(const EventJournal& journal) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (journal.sent_seq() == journal.written_seq()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    static std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
        std::vector<std::uint64_t> seqs(last - first + 1);
        std::iota(seqs.begin(), seqs.end(), first);
        return seqs;
    }

    test::ScratchFolder folder;
    test::KeptLog log;
    MainThreadQueue queue;
};

TEST_F(AnalyticsCollector, ShipsEachServicesEventsInBatchesInOrder) {
    test::LoopbackCollector collector;
    LocalAnalyticsConfig config;
    config.folder = folder.path();
    config.social_app_id = "1234567890";
    config.collector = quick_options(collector.url());
    auto services = open_local_analytics(config, queue, log);
    ASSERT_TRUE(services.sender && services.sender->running());

    services.design->record("Session End", 1.0f);
    services.design->record("Session Duration", 12.5f);
    services.design->record("Fail Duration", 0.1f);
    services.custom->record("Vorla", {{"Session End", 1.0f}, {"Session Duration", 12.5f}});
    services.tracker->send("Vorla", R"({"Session End":1,"Session Duration":12.5})");
    services.social->initialise({});
    queue.drain();
    services.social->activate_app();

    ASSERT_TRUE(collector.wait_for("design", 3));
    ASSERT_TRUE(collector.wait_for("custom", 1));
    ASSERT_TRUE(collector.wait_for("tracker", 1));
    ASSERT_TRUE(collector.wait_for("social", 1));

    const auto design = collector.events("design");
    EXPECT_EQ(collector.seqs("design"), range(1, 3));
    EXPECT_EQ(design[1]["name"], "Session Duration");
    EXPECT_EQ(design[1]["value"], 12.5);
    EXPECT_EQ(design[2]["value"].get<float>(), 0.1f);
    EXPECT_EQ(collector.events("custom")[0]["params"],
              (nlohmann::json{{"Session End", 1}, {"Session Duration", 12.5}}));
    EXPECT_EQ(collector.events("tracker")[0]["data"], R"({"Session End":1,"Session Duration":12.5})");
    EXPECT_EQ(collector.events("social")[0]["action"], "activate_app");
}

TEST_F(AnalyticsCollector, KeepsEventsWhileTheCollectorFailsAndSendsThemAfterARelaunch) {
    for (const int status : {0, 500}) {
        SCOPED_TRACE(status == 0 ? "nothing listening" : "collector answering 500");
        test::ScratchFolder data;
        {
            std::unique_ptr<test::LoopbackCollector> refusing;
            if (status != 0) refusing = std::make_unique<test::LoopbackCollector>(status);
            auto events = journal(data.path());
            auto shipper = sender(refusing ? refusing->url() : dead_url(), events);
            append_events(*events, 1, 3);
            ASSERT_TRUE(wait_for_log(status == 0 ? "cannot be reached" : "cannot be reached (HTTP 500)"));
            if (refusing) {
                EXPECT_TRUE(refusing->wait_for_posts(2)) << "it tries again";
            }
            EXPECT_EQ(events->sent_seq(), 0u);
        }
        test::LoopbackCollector collector;
        auto events = journal(data.path());
        auto shipper = sender(collector.url(), events);
        ASSERT_TRUE(collector.wait_for("design", 3));
        EXPECT_TRUE(wait_until_sent(*events));
        EXPECT_EQ(collector.seqs("design"), range(1, 3));
        log.lines.clear();
    }
}

TEST_F(AnalyticsCollector, ARelaunchSendsOnlyWhatWasNotAccepted) {
    test::LoopbackCollector collector;
    {
        auto events = journal(folder.path());
        auto shipper = sender(collector.url(), events);
        append_events(*events, 1, 2);
        ASSERT_TRUE(wait_until_sent(*events));
    }
    {
        auto events = journal(folder.path()); // a launch without a collector set
        append_events(*events, 3, 4);
    }
    auto events = journal(folder.path());
    auto shipper = sender(collector.url(), events);
    ASSERT_TRUE(collector.wait_for("design", 4));
    EXPECT_TRUE(wait_until_sent(*events));
    EXPECT_EQ(collector.seqs("design"), range(1, 4));
}

TEST_F(AnalyticsCollector, OnlyTheOldestUnsentEventsAreDroppedPastTheBound) {
    JournalLimits limits;
    limits.max_file_bytes = 400;
    {
        auto events = journal(folder.path(), limits);
        append_events(*events, 1, 60);
    }
    test::LoopbackCollector collector;
    auto events = journal(folder.path(), limits);
    auto shipper = sender(collector.url(), events);
    ASSERT_TRUE(wait_until_sent(*events));

    const auto seqs = collector.seqs("design");
    ASSERT_FALSE(seqs.empty());
    EXPECT_GT(seqs.front(), 1u);
    EXPECT_EQ(seqs, range(seqs.front(), 60));
    EXPECT_TRUE(wait_for_log(fmt::format("{} unsent design events were dropped", seqs.front() - 1)));
}

// Quitting while a slow collector sits on a request: the services go without waiting for
// its answer, and the events of that request are still unsent on disk for the next launch.
TEST_F(AnalyticsCollector, QuittingDoesNotWaitForASlowCollectorAndKeepsItsEventsUnsent) {
    test::LoopbackCollector slow(200, 30s);
    LocalAnalyticsConfig config;
    config.folder = folder.path();
    config.collector = quick_options(slow.url());
    config.collector.timeout = 60s;
    {
        auto services = open_local_analytics(config, queue, log);
        services.design->record("Starts", 1.0f);
        services.design->record("Fails", 1.0f);
        ASSERT_TRUE(slow.wait_for_arrival());
    }
    EXPECT_EQ(slow.answered(), 0u) << "the services waited for the collector's answer";

    EventJournal relaunched(folder.path() / "analytics", "design", log);
    EXPECT_EQ(relaunched.written_seq(), 2u);
    EXPECT_EQ(relaunched.sent_seq(), 0u);
    EXPECT_EQ(relaunched.read_unsent(100, 1 << 20).lines.size(), 2u);
}

TEST_F(AnalyticsCollector, EveryBatchCarriesTheInstallId) {
    test::LoopbackCollector collector;
    auto options = quick_options(collector.url());
    options.install_id = "4f1c2a9e0b7d4e56a3c8f1e2d3b4a5c6";
    auto events = journal(folder.path());
    CollectorSender shipper(options, {events}, queue, log);
    append_events(*events, 1, 2);
    ASSERT_TRUE(collector.wait_for("design", 2));
    EXPECT_EQ(collector.installs(), std::vector<std::string>{options.install_id});
}

TEST_F(AnalyticsCollector, AnAddressThatIsNotHttpKeepsEventsOnTheDevice) {
    auto shipper = sender("ftp://collector.example/collect", journal(folder.path()));
    EXPECT_FALSE(shipper->running());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("not an http://"), std::string::npos);
    EXPECT_EQ(log.lines[0].find("collector.example"), std::string::npos) << "the address may carry a key";
}

} // namespace
} // namespace vorla::test
