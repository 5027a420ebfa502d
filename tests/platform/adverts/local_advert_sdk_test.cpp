#include "platform/adverts/local_advert_sdk.h"

#include "backend/headless/headless_advert_presenter.h"
#include "platform/core/main_thread_queue.h"
#include "support/kept_output.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using namespace std::chrono_literals;

// What one interstitial raised, and on which thread.
struct Raised {
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;

    void subscribe(Interstitial& advert) {
        advert.on_loaded([this] { note("loaded"); });
        advert.on_failed_to_load([this](const std::string& reason) { note("failed: " + reason); });
        advert.on_opening([this] { note("opening"); });
        advert.on_closed([this] { note("closed"); });
    }
    void note(std::string event) {
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
};

class AdvertLocalSdk : public ::testing::Test {
protected:
    std::unique_ptr<AdvertSdk> sdk(std::string creative = "house.png") {
        return make_local_advert_sdk({VORLA_ADVERTS_DIR, std::move(creative)}, queue, presenter, log);
    }
    // The frame start of the headless loop: wait for expected completions, then run them.
    void next_frame() {
        ASSERT_TRUE(queue.settle(5s));
        queue.drain();
    }

    MainThreadQueue queue;
    HeadlessAdvertPresenter presenter{3.0};
    test::KeptLog log;
};

TEST_F(AdvertLocalSdk, LoadedIsRaisedLaterAndHandledOnTheMainThread) {
    auto ads = sdk();
    auto advert = ads->create_interstitial("house-interstitial");
    Raised raised;
    raised.subscribe(*advert);
    advert->load(AdRequest{});
    EXPECT_TRUE(raised.events.empty()) << "nothing is raised inside load";
    EXPECT_EQ(queue.outstanding(), 1u);
    ASSERT_TRUE(queue.settle(5s));
    EXPECT_TRUE(raised.events.empty()) << "the worker only queues the event";

    std::thread main_thread([&] { queue.drain(); });
    const auto main_id = main_thread.get_id();
    main_thread.join();
    EXPECT_EQ(raised.events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(raised.threads, std::vector<std::thread::id>{main_id});
}

TEST_F(AdvertLocalSdk, EachLoadEndsInExactlyOneEvent) {
    auto ads = sdk();
    auto advert = ads->create_interstitial("house-interstitial");
    Raised raised;
    raised.subscribe(*advert);
    advert->load(AdRequest{});
    advert->load(AdRequest{});
    next_frame();
    EXPECT_EQ(raised.events, (std::vector<std::string>{"loaded", "loaded"}));
}

TEST_F(AdvertLocalSdk, LoadsWithoutAnAdvertToServeFail) {
    const struct {
        const char* ad_unit;
        const char* creative;
        const char* reason;
    } cases[] = {
        {"", "house.png", "no ad unit id is configured"},
        {"house-interstitial", "", "no house advert creative is configured"},
        {"house-interstitial", "missing.png", "missing.png: no such creative"},
        {"house-interstitial", "../adverts/house.png",
         "the creative \"../adverts/house.png\" is not a plain file name"},
        {"house-interstitial", "..", "the creative \"..\" is not a plain file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto ads = sdk(c.creative);
        auto advert = ads->create_interstitial(c.ad_unit);
        Raised raised;
        raised.subscribe(*advert);
        advert->load(AdRequest{});
        EXPECT_TRUE(raised.events.empty());
        next_frame();
        EXPECT_EQ(raised.events, std::vector<std::string>{std::string("failed: ") + c.reason});
        advert->show();
        next_frame();
        EXPECT_FALSE(presenter.showing());
        EXPECT_EQ(raised.events.size(), 1u);
    }
}

TEST_F(AdvertLocalSdk, ADestroyedAdvertRaisesNothingMore) {
    enum class When { while_loading, after_the_load_was_queued, after_show };
    for (const When when : {When::while_loading, When::after_the_load_was_queued, When::after_show}) {
        SCOPED_TRACE(static_cast<int>(when));
        auto ads = sdk();
        auto advert = ads->create_interstitial("house-interstitial");
        Raised raised;
        raised.subscribe(*advert);
        advert->load(AdRequest{});
        if (when == When::after_the_load_was_queued) {
            ASSERT_TRUE(queue.settle(5s));
        }
        if (when == When::after_show) {
            next_frame();
            advert->show();
            raised.events.clear();
        }
        advert->destroy();
        presenter.tick(10.0);
        next_frame();
        advert->load(AdRequest{});
        advert->show();
        next_frame();
        EXPECT_TRUE(raised.events.empty()) << raised.events.front();
        EXPECT_EQ(queue.outstanding(), 0u);
    }
}

TEST_F(AdvertLocalSdk, ShowingRaisesOpeningThenClosedWhenThePresenterCloses) {
    auto ads = sdk();
    auto advert = ads->create_interstitial("house-interstitial");
    Raised raised;
    raised.subscribe(*advert);
    advert->load(AdRequest{});
    next_frame();

    advert->show();
    EXPECT_EQ(raised.events, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(presenter.showing());
    EXPECT_EQ(presenter.creative()->width, 540);
    next_frame();
    EXPECT_EQ(raised.events, (std::vector<std::string>{"loaded", "opening"}));

    presenter.tick(2.9);
    next_frame();
    EXPECT_EQ(raised.events.size(), 2u) << "still on screen";
    presenter.tick(0.1);
    EXPECT_FALSE(presenter.showing());
    next_frame();
    EXPECT_EQ(raised.events, (std::vector<std::string>{"loaded", "opening", "closed"}));

    advert->show();
    next_frame();
    EXPECT_FALSE(presenter.showing()) << "an advert is shown once";
    EXPECT_EQ(raised.events.size(), 3u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Adverts: show() without a loaded advert; nothing is shown"});
}

// Stands for a window that reports the close from its own thread.
class ThreadedPresenter final : public AdvertPresenter {
public:
    void present(std::shared_ptr<const AdvertCreative>, std::function<void()> on_closed) override {
        closer_ = std::thread(std::move(on_closed));
    }
    void join() { closer_.join(); }

private:
    std::thread closer_;
};

TEST_F(AdvertLocalSdk, AClosedReportedOnAnotherThreadIsHandledOnTheMainThread) {
    ThreadedPresenter window;
    auto ads = make_local_advert_sdk({VORLA_ADVERTS_DIR, "house.png"}, queue, window, log);
    auto advert = ads->create_interstitial("house-interstitial");
    Raised raised;
    raised.subscribe(*advert);
    advert->load(AdRequest{});
    next_frame();
    advert->show();
    window.join();
    next_frame();
    EXPECT_EQ(raised.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
    EXPECT_EQ(raised.threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

TEST_F(AdvertLocalSdk, TheClosedHandlerMayReplaceItsOwnAdvert) {
    auto ads = sdk();
    std::unique_ptr<Interstitial> advert;
    std::vector<std::string> events;
    std::function<void()> load_next = [&] {
        if (advert) advert->destroy();
        advert = ads->create_interstitial("house-interstitial");
        advert->on_loaded([&] { events.push_back("loaded"); });
        advert->on_closed([&] {
            events.push_back("closed");
            load_next();
        });
        advert->load(AdRequest{});
    };
    load_next();
    next_frame();
    advert->show();
    presenter.tick(3.0);
    next_frame();
    next_frame();
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "closed", "loaded"}));
}

TEST_F(AdvertLocalSdk, InitialisingWithoutAnApplicationIdIsSaidOnce) {
    auto ads = sdk();
    ads->set_ios_pause_on_background(true);
    ads->initialise("");
    ads->initialise("");
    ads->initialise("ca-app-pub-0000000000000000~0000000000");
    EXPECT_EQ(log.lines, std::vector<std::string>{"Adverts: no application id is configured"});
}

} // namespace
} // namespace vorla::test
