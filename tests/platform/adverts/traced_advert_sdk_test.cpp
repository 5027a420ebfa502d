#include "platform/adverts/traced_advert_sdk.h"

#include "backend/headless/headless_advert_presenter.h"
#include "platform/adverts/local_advert_sdk.h"
#include "platform/core/main_thread_queue.h"
#include "support/kept_output.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class AdvertTraced : public ::testing::Test {
protected:
    std::unique_ptr<AdvertSdk> sdk(std::string creative = "house.png") {
        return traced(make_local_advert_sdk({VORLA_ADVERTS_DIR, std::move(creative)}, queue, presenter, log), trace);
    }
    void next_frame() {
        ASSERT_TRUE(queue.settle(5s));
        queue.drain();
    }
    std::vector<json> recorded() const {
        std::vector<json> fields;
        for (const auto& event : trace.events) {
            EXPECT_EQ(event.ev, "advert");
            fields.push_back(event.fields);
        }
        return fields;
    }

    MainThreadQueue queue;
    HeadlessAdvertPresenter presenter{1.0};
    test::KeptLog log;
    test::KeptTrace trace;
};

TEST_F(AdvertTraced, AnAdvertsWholeLifeIsRecordedInOrder) {
    auto ads = sdk();
    ads->set_ios_pause_on_background(true);
    ads->initialise("app-1");
    auto advert = ads->create_interstitial("unit-1");
    std::vector<std::string> handled;
    advert->on_loaded([&] { handled.push_back("loaded"); });
    advert->on_opening([&] { handled.push_back("opening"); });
    advert->on_closed([&] { handled.push_back("closed"); });
    advert->load(AdRequest{});
    next_frame();
    advert->show();
    next_frame();
    presenter.tick(1.0);
    next_frame();
    advert->destroy();
    advert.reset();

    EXPECT_EQ(recorded(), (std::vector<json>{
                              {{"action", "initialise"}, {"app_id", "app-1"}},
                              {{"action", "load"}, {"ad_unit", "unit-1"}},
                              {{"action", "loaded"}},
                              {{"action", "show"}},
                              {{"action", "opening"}},
                              {{"action", "closed"}},
                              {{"action", "destroy"}},
                          }));
    EXPECT_EQ(handled, (std::vector<std::string>{"loaded", "opening", "closed"})) << "the game's handlers still run";
}

TEST_F(AdvertTraced, AFailedLoadIsRecordedWithItsReason) {
    auto ads = sdk("");
    auto advert = ads->create_interstitial("unit-1");
    std::string reason;
    advert->on_failed_to_load([&](const std::string& why) { reason = why; });
    advert->load(AdRequest{});
    next_frame();
    EXPECT_EQ(reason, "no house advert creative is configured");
    EXPECT_EQ(recorded().back(), (json{{"action", "failed"}, {"reason", reason}}));
}

TEST_F(AdvertTraced, NothingIsRecordedForADestroyedAdvertsLoad) {
    auto ads = sdk();
    auto advert = ads->create_interstitial("unit-1");
    advert->load(AdRequest{});
    advert.reset();
    next_frame();
    EXPECT_EQ(recorded(), (std::vector<json>{{{"action", "load"}, {"ad_unit", "unit-1"}}, {{"action", "destroy"}}}));
}

} // namespace
} // namespace vorla::test
