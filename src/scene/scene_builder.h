#pragma once
#include "game/context.h"
#include "scene/scene_data.h"

namespace vorla::game {
class ball;
class manager;
class mapgenerator;
class uimanager;
class camerafollow;
class recordmanager;
} // namespace vorla::game

namespace vorla::scene {

// The controllers and objects of a built scene, for the app and the tests.
struct BuiltScene {
    game::manager* manager = nullptr;
    game::ball* ball = nullptr;
    game::mapgenerator* mapgenerator = nullptr;
    game::uimanager* uimanager = nullptr;
    game::camerafollow* camera = nullptr;
    engine::GameObject* touchsurface = nullptr;
    game::recordmanager* recorder = nullptr;
};

// Makes every object of the game from the scene data; the components wake up together
// once everything is wired.
BuiltScene build_scene(const SceneData& data, game::Context& context);

// A copy of a tile template, for the track generator and the tests.
engine::ObjectTemplate tile_template(const TileData& tile, game::Context& context);

// The user interface; returns the screen controller, wired to its widgets.
game::uimanager& build_ui(const SceneData& data, game::Context& context);

// The restart screen's control that saves the last game as a clip (with a clip saver only).
// Over everything else: the card that asks for the screen to be turned upright.
void build_portrait_cover(game::Context& context);
void build_clip_control(const SceneData& data, game::Context& context, game::uimanager& ui,
                        game::recordmanager& recorder);

} // namespace vorla::scene
