/*
 * Drives the headless advert presenter with hand-fed game time and records when its close
 * callbacks run. present() starts an advert's delay, tick() uses it up, and the callback runs once
 * at the end, or at once when another advert takes its place.
 */
#include "backend/headless/headless_advert_presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla::test {
using namespace vorla::platform;
namespace {

std::shared_ptr<const AdvertCreative> creative(std::string name) {
    auto made = std::make_shared<AdvertCreative>();
    made->name = std::move(name);
    return made;
}

TEST(AdvertHeadlessPresenter, ClosesAfterItsDelayOfGameTime) {
    HeadlessAdvertPresenter presenter(2.0);
    int closed = 0;
    presenter.tick(5.0);
    presenter.present(creative("a"), [&] { ++closed; });
    // 119 frames come to about 1.983 s, short of the delay of 2; the tiny extra in the last tick
    // makes up for rounding in the sum.
    for (int frame = 0; frame < 119; ++frame) presenter.tick(1.0 / 60.0);
    EXPECT_TRUE(presenter.showing());
    EXPECT_EQ(closed, 0) << "time before the advert appeared does not count";
    presenter.tick(1.0 / 60.0 + 1e-9);
    EXPECT_FALSE(presenter.showing());
    EXPECT_EQ(presenter.creative(), nullptr);
    presenter.tick(5.0);
    EXPECT_EQ(closed, 1);
}

TEST(AdvertHeadlessPresenter, ANewAdvertClosesTheOneOnScreen) {
    HeadlessAdvertPresenter presenter(1.0);
    std::vector<std::string> closed;
    presenter.present(creative("a"), [&] { closed.push_back("a"); });
    presenter.tick(0.5);
    presenter.present(creative("b"), [&] { closed.push_back("b"); });
    EXPECT_EQ(closed, std::vector<std::string>{"a"});
    EXPECT_EQ(presenter.creative()->name, "b");
    presenter.tick(0.5);
    EXPECT_TRUE(presenter.showing()) << "the new one has its own full delay";
    presenter.tick(0.5);
    EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
}

TEST(AdvertHeadlessPresenter, TheCloseMayPresentTheNextAdvert) {
    HeadlessAdvertPresenter presenter(1.0);
    int closed = 0;
    // The callback calls back into the presenter from within tick(), so the first advert has to be
    // cleared before its callback runs; clearing it afterwards would wipe out the second.
    presenter.present(creative("a"), [&] {
        ++closed;
        presenter.present(creative("b"), [&] { ++closed; });
    });
    presenter.tick(1.0);
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(presenter.showing());
    EXPECT_EQ(presenter.creative()->name, "b");
}

} // namespace
} // namespace vorla::test
