// The screens' own moving parts, played headless: the tutorial's finger and the new-best cue.
#include "support/game_fixture.h"

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/ball/ball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vorla::test {
namespace {

std::vector<engine::GameObject*> named(engine::Scene& scene, std::string_view name) {
    std::vector<engine::GameObject*> found;
    for (const auto& o : scene.objects())
        if (o->name() == name) found.push_back(o.get());
    return found;
}

// Plays a game on plain tiles: three landings in the middle lane, then a drag between two
// lanes so the ball falls. Returns the score.
int play_short_game(Game& g) {
    g.start_game();
    g.run_until([&] { return g.count("landing") >= 3; }, 5);
    g.drag(25);
    g.run_until([&] { return g.count("gameend") > 0; }, 5);
    return g.manager().score;
}

struct BadgeSeen {
    bool on_end_card = false, on_restart_menu = false;
};

BadgeSeen play_and_watch_badges(Game& g) {
    play_short_game(g);
    g.run(0.3);
    BadgeSeen seen;
    for (engine::GameObject* face : named(g.scene(), "newbestface"))
        if (face->active_in_hierarchy()) seen.on_end_card = true;
    g.run_until([&] { return !g.manager().gameactive; }, 3);
    g.run(0.1);
    for (engine::GameObject* face : named(g.scene(), "newbestface"))
        if (face->active_in_hierarchy()) seen.on_restart_menu = true;
    return seen;
}

TEST(NewBestCue, ShowsOnlyAfterAGameThatBeatTheBestItBeganWith) {
    int score = 0;
    {
        Game g(all_normal(default_scene_json()));
        const BadgeSeen seen = play_and_watch_badges(g);
        score = g.manager().score;
        ASSERT_GT(score, 0);
        EXPECT_TRUE(seen.on_end_card) << "a first game beats a best of 0";
        EXPECT_TRUE(seen.on_restart_menu);
    }
    struct Case {
        const char* name;
        int best_before;
        bool shown;
    };
    for (const Case& c : {Case{"an equal score is no new best", score, false},
                          Case{"a lower score", score + 100, false}, Case{"a higher score", score - 1, true}}) {
        SCOPED_TRACE(c.name);
        Game g(all_normal(default_scene_json()));
        g.settings().set_int("highestscore", c.best_before);
        g.run(0.1);
        const BadgeSeen seen = play_and_watch_badges(g);
        ASSERT_EQ(g.manager().score, score) << "the same game each time";
        EXPECT_EQ(seen.on_end_card, c.shown);
        EXPECT_EQ(seen.on_restart_menu, c.shown);
    }
}

TEST(NewBestCue, TheNextGameStartsWithoutIt) {
    Game g(all_normal(default_scene_json()));
    ASSERT_TRUE(play_and_watch_badges(g).on_restart_menu);
    // Same score again: the best it began with is now that score.
    EXPECT_FALSE(play_and_watch_badges(g).on_end_card);
}

TEST(TutorialFinger, SwipesSideToSideWhileShownAndStopsWhenHidden) {
    Game g(all_normal(default_scene_json()));
    const auto fingers = named(g.scene(), "tutorialfinger");
    ASSERT_EQ(fingers.size(), 1u);
    auto& widget = *fingers[0]->get<engine::Widget>();
    g.touch();
    g.frame();
    EXPECT_NEAR(widget.offset.x, -220, 25) << "starts on the left";
    g.run(0.8);
    EXPECT_NEAR(widget.offset.x, 220, 25) << "then the right";
    g.run(0.8);
    EXPECT_NEAR(widget.offset.x, -220, 25) << "and back";
    g.ui().gamepanel->set_active(false);
    EXPECT_EQ(g.scene().tweens().active_count(&widget.offset.x), 0u);
}

} // namespace
} // namespace vorla::test

namespace vorla::test {
namespace {

// The lowest point of the drawn ball and the top of the tile under it, in world units.
std::pair<float, float> ball_bottom_and_tile_top(Game& g) {
    const engine::GameObject& body = *g.ball().balltransform;
    const auto& ball_mesh = *body.get<engine::MeshRenderer>();
    const glm::vec4 foot = body.world_matrix() * glm::vec4(0, -ball_mesh.size.y / 2, 0, 1);
    float top = -1e9f;
    for (const auto& o : g.scene().objects()) {
        const auto* slab = o->get<engine::MeshRenderer>();
        if (!slab || slab->mesh != engine::Mesh::Tile || o->name() != "body" || !o->active_in_hierarchy()) continue;
        const glm::mat4& m = o->world_matrix();
        const glm::vec4 low = m * glm::vec4(-slab->size / 2.0f, 1), high = m * glm::vec4(slab->size / 2.0f, 1);
        if (foot.x < std::min(low.x, high.x) || foot.x > std::max(low.x, high.x) || foot.z < std::min(low.z, high.z) ||
            foot.z > std::max(low.z, high.z))
            continue;
        top = std::max(top, std::max(low.y, high.y));
    }
    return {foot.y, top};
}

// At every landing the drawn ball touches the tile it lands on: no hovering above the slab,
// no sinking into it.
TEST(BallOnTile, TouchesTheTileAtEveryLanding) {
    Game g;
    g.run(0.2);
    g.start_game();
    std::size_t landings = 0;
    int checked = 0;
    while (g.count("landing") < 8 && g.count("gameend") == 0 && g.scene().time() < 20) {
        g.run(1.0 / 60);
        if (g.count("landing") == landings) continue;
        landings = g.count("landing");
        const auto [foot, top] = ball_bottom_and_tile_top(g);
        ASSERT_GT(top, -1e8f) << "a tile under the ball at landing " << landings;
        EXPECT_NEAR(foot, top, 0.05f) << "landing " << landings;
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

} // namespace
} // namespace vorla::test

namespace vorla::test {
namespace {

float colour_distance(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Each countdown digit comes in large and settles at its size before the next one.
TEST(CountdownDigits, EachPopsInAndSettles) {
    Game g;
    g.run(0.2);
    g.touch();
    const engine::GameObject& digit = g.ui().counterback->object();
    for (const char* shown : {"3", "2", "1"}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(g.run_until([&] { return g.ui().countertext->text == shown; }, 1));
        EXPECT_GT(digit.local_scale().x, 1.3f) << "large as it comes in";
        g.run(0.4);
        EXPECT_NEAR(digit.local_scale().x, 1, 0.02) << "settled";
    }
}

// The boost meter's fill turns to the warning colour as boost runs low, and back once it
// is refilled.
TEST(BoostMeter, TurnsToTheWarningColourWhenLow) {
    Game g;
    g.run(0.2);
    g.start_game();
    const engine::Image& fill = *g.ui().boostmeter;
    const engine::Color normal = g.ui().boostwarningobjects.meternormal;
    const engine::Color warning = g.ui().boostwarningobjects.meterwarning;
    ASSERT_GT(colour_distance(normal, warning), 0.5f);
    EXPECT_LT(colour_distance(fill.color, normal), 0.02f);
    g.manager().boost = 20;
    g.run(0.5);
    EXPECT_LT(colour_distance(fill.color, warning), 0.02f) << "low";
    g.manager().boost = 50;
    g.run(0.5);
    EXPECT_LT(colour_distance(fill.color, normal), 0.02f) << "refilled";
}

} // namespace
} // namespace vorla::test
