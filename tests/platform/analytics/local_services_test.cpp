/*
 * Calls the services that open_local_analytics returns and reads back the .jsonl file each one
 * writes under a scratch folder. Design, custom and tracker calls are on file as soon as they
 * return. The social SDK's initialise instead completes through the MainThreadQueue, so its tests
 * drain the queue before they look at the result.
 */
#include "platform/analytics/local_analytics.h"

#include "platform/core/main_thread_queue.h"
#include "support/kept_output.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using namespace std::chrono_literals;
using test::read_json_lines;
using test::read_lines;

// Tests hold the opened services as locals, so those end before the folder, log and queue they
// were opened with.
class AnalyticsLocalServices : public ::testing::Test {
protected:
    LocalAnalytics open(std::string social_app_id = "") {
        LocalAnalyticsConfig config;
        config.folder = folder.path();
        config.social_app_id = std::move(social_app_id);
        return open_local_analytics(config, queue, log);
    }
    std::filesystem::path file(const char* stem) const { return folder / "analytics" / (std::string(stem) + ".jsonl"); }

    test::ScratchFolder folder;
    test::KeptLog log;
    MainThreadQueue queue;
};

TEST_F(AnalyticsLocalServices, EachServiceKeepsItsOwnFieldsInItsOwnFile) {
    auto services = open();
    services.design->initialise();
    services.design->record("Fail Duration", 3.25f);
    services.custom->record("Vorla", {{"Fails", 1.0f}, {"Fail Duration", 3.25f}, {"Fail Reason - Fell", 1.0f}});
    services.tracker->send("Vorla", R"({"Fails":1,"Fail Duration":3.25})");
    EXPECT_FALSE(services.sender) << "no collector is set";

    const auto design = read_json_lines(file("design"));
    ASSERT_EQ(design.size(), 2u);
    EXPECT_EQ(design[0]["action"], "initialise");
    EXPECT_EQ(design[1]["name"], "Fail Duration");
    // 3.25 is exact in binary, so the float sent and the double read back compare equal.
    EXPECT_EQ(design[1]["value"], 3.25);

    // The parameters' order lives in the text; a parsed object would sort it away.
    const auto custom = read_lines(file("custom"));
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_NE(custom[0].find(R"("name":"Vorla","params":{"Fails":1,"Fail Duration":3.25,"Fail Reason - Fell":1}})"),
              std::string::npos)
        << custom[0];

    const auto tracker = read_json_lines(file("tracker"));
    ASSERT_EQ(tracker.size(), 1u);
    EXPECT_EQ(tracker[0]["name"], "Vorla");
    EXPECT_EQ(tracker[0]["data"], R"({"Fails":1,"Fail Duration":3.25})");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AnalyticsLocalServices, SocialSdkReportsLaterOnTheDrainingThread) {
    // Without an app id the completion still arrives, but the SDK stays uninitialised and
    // activate_app writes no line.
    const struct {
        const char* app_id;
        bool initialised;
    } cases[] = {{"1234567890", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app_id);
        auto services = open(c.app_id);
        int calls = 0;
        std::thread::id called_on;
        services.social->initialise([&] {
            ++calls;
            called_on = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, 0) << "the callback never runs inside initialise";
        // A wait of zero is enough because the completion is already in the queue; settling does
        // not run it.
        EXPECT_TRUE(queue.settle(0ms)) << "the completion is posted as expected work";

        std::thread main_thread([&] { queue.drain(); });
        // The id has to be read before the join: a joined thread object reports the empty id.
        const auto main_id = main_thread.get_id();
        main_thread.join();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(called_on, main_id);
        EXPECT_EQ(services.social->is_initialised(), c.initialised);

        services.social->activate_app();
        const auto lines = read_json_lines(file("social"));
        ASSERT_EQ(lines.size(), c.initialised ? 1u : 0u);
        if (c.initialised) {
            EXPECT_EQ(lines[0]["action"], "activate_app");
            EXPECT_EQ(lines[0]["app_id"], c.app_id);
        }
        // Both cases use the same folder. Left in place, the first case's activate_app line would
        // be counted in the second, which expects none.
        std::filesystem::remove_all(folder / "analytics");
    }
}

TEST_F(AnalyticsLocalServices, SocialSdkGoneBeforeTheDrainCallsNothing) {
    bool called = false;
    {
        auto services = open("1234567890");
        services.social->initialise([&] { called = true; });
    }
    // The queued task still runs and counts as one, but with the SDK gone it does not reach the
    // callback.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace vorla::test
