/*
 * Wraps each local analytics service in its tracing decorator and checks both ends of a call: the
 * event kept in the trace and the line in the wrapped service's file. Design, custom and tracker
 * calls share the event name "analytics" and differ in their "service" field, while the social SDK
 * records under "social". Tests call the decorators, then compare what recorded() and file() lead
 * to. Social completions need a queue drain in between.
 */
#include "platform/analytics/traced_services.h"

#include "platform/analytics/local_analytics.h"
#include "platform/core/main_thread_queue.h"
#include "support/kept_output.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using nlohmann::json;
using test::read_json_lines;

class AnalyticsTraced : public ::testing::Test {
protected:
    // The local services are handed over to their decorators here, so tests go through design,
    // custom, tracker and social and not through the members of services.
    AnalyticsTraced() {
        LocalAnalyticsConfig config;
        config.folder = folder.path();
        config.social_app_id = "1234567890";
        services = open_local_analytics(config, queue, log);
        design = traced(std::move(services.design), trace);
        custom = traced(std::move(services.custom), trace);
        tracker = traced(std::move(services.tracker), trace);
        social = traced(std::move(services.social), trace);
    }
    // Keeps the trace's order, so an index into the result counts events of this name and not
    // events overall.
    std::vector<json> recorded(const char* ev) const {
        std::vector<json> fields;
        for (const auto& event : trace.events) {
            if (event.ev == ev) fields.push_back(event.fields);
        }
        return fields;
    }
    std::filesystem::path file(const char* stem) const { return folder / "analytics" / (std::string(stem) + ".jsonl"); }

    // Members are destroyed in reverse order: the decorators go first, and the queue, trace and
    // log they were given outlive them.
    test::ScratchFolder folder;
    test::KeptLog log;
    test::KeptTrace trace;
    MainThreadQueue queue;
    LocalAnalytics services;
    std::unique_ptr<DesignEvents> design;
    std::unique_ptr<CustomEvents> custom;
    std::unique_ptr<Tracker> tracker;
    std::unique_ptr<SocialSdk> social;
};

TEST_F(AnalyticsTraced, DesignCallsAreRecordedWithTheFloatsShortestValue) {
    design->initialise();
    design->record("Starts", 1.0f);
    design->record("Session Duration", 0.1f);
    design->record("Broken", std::numeric_limits<float>::quiet_NaN());

    // 0.1f widened to double is 0.10000000149..., which does not equal 0.1. The match holds
    // because the value recorded is that of the float's shortest text. NaN is recorded as null.
    EXPECT_EQ(recorded("analytics"), (std::vector<json>{
                                         {{"service", "design"}, {"call", "initialise"}},
                                         {{"service", "design"}, {"name", "Starts"}, {"value", 1}},
                                         {{"service", "design"}, {"name", "Session Duration"}, {"value", 0.1}},
                                         {{"service", "design"}, {"name", "Broken"}, {"value", nullptr}},
                                     }));
    // The json type treats 1 and 1.0 as equal, so only the dumped text shows that a whole number
    // is recorded without a fraction.
    EXPECT_EQ(recorded("analytics")[1].dump(), R"({"name":"Starts","service":"design","value":1})");
    EXPECT_EQ(read_json_lines(file("design")).size(), 4u) << "every call reaches the wrapped service";
}

TEST_F(AnalyticsTraced, CustomParametersAreRecordedInTheirOrder) {
    custom->record("Vorla", {{"Fails", 1.0f},
                             {"Fail Duration", 7.75f},
                             {"Fail Score", 120.0f},
                             {"Fail Reason - Time Out", 1.0f},
                             {"Fails", 2.0f}});
    // Parameters are recorded as [name, value] pairs because an object would sort them and merge
    // the two "Fails".
    EXPECT_EQ(recorded("analytics"),
              (std::vector<json>{
                  {{"service", "custom"},
                   {"name", "Vorla"},
                   {"params", json::array({json::array({"Fails", 1}), json::array({"Fail Duration", 7.75}),
                                           json::array({"Fail Score", 120}), json::array({"Fail Reason - Time Out", 1}),
                                           json::array({"Fails", 2})})}}}));
    EXPECT_EQ(read_json_lines(file("custom")).size(), 1u);
}

TEST_F(AnalyticsTraced, TrackerDataIsRecordedAsTheTextSent) {
    tracker->send("Vorla", R"({"Starts":1})");
    tracker->send("bad \xFF name", "");
    EXPECT_EQ(recorded("analytics"), (std::vector<json>{
                                         {{"service", "tracker"}, {"name", "Vorla"}, {"data", R"({"Starts":1})"}},
                                         {{"service", "tracker"}, {"name", "bad \xEF\xBF\xBD name"}, {"data", ""}},
                                     }));
    // dump() throws on text that is not UTF-8, so the \xFF in the name above has to be replaced
    // before the event is kept.
    EXPECT_NO_THROW((void)trace.events.back().fields.dump()) << "the trace writer must be able to write every event";
    EXPECT_EQ(read_json_lines(file("tracker")).size(), 2u);
}

TEST_F(AnalyticsTraced, SocialInitialisationAndActivationAreRecorded) {
    bool done = false;
    social->initialise([&] { done = true; });
    EXPECT_EQ(recorded("social"), (std::vector<json>{{{"action", "initialise"}}}));
    queue.drain();
    ASSERT_TRUE(done);
    social->activate_app();
    // "initialised" is recorded during the drain, ahead of activate_app; "ok" is true because the
    // fixture sets an app id.
    EXPECT_EQ(recorded("social"), (std::vector<json>{{{"action", "initialise"}},
                                                     {{"action", "initialised"}, {"ok", true}},
                                                     {{"action", "activate_app"}}}));
    // The local service writes a line for activate_app but none for initialise, so three trace
    // events match one line.
    EXPECT_EQ(read_json_lines(file("social")).size(), 1u);
}

TEST_F(AnalyticsTraced, SocialCompletionAfterTheDecoratorIsGoneRecordsNothing) {
    bool done = false;
    social->initialise([&] { done = true; });
    // Dropping the decorator between the request and the drain leaves the queued completion with
    // nobody to tell.
    social.reset();
    queue.drain();
    EXPECT_FALSE(done);
    // The one event left is the initialise request itself.
    EXPECT_EQ(recorded("social").size(), 1u);
}

} // namespace
} // namespace vorla::test
