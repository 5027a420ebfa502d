#pragma once
#include "engine/math.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::scene {

// Everything assets/scene.json holds, as checked, typed values.

struct ManagerData {
    float platformzdistance = 10;
    float platformxdistance = 5;
    float jumpseconds = 0.5f;
    float dragsensitivity = 10;
    float platformsizeduration = 0;
};

struct BallData {
    std::array<engine::Color, 2> ballcolors{};
    std::array<engine::Color, 2> trailcolors{};
    float scale = 2;              // the ball object's scale before its first landing
    float radius = 0.5f;          // visible body, before the object's scale
    float contactradius = 0.125f; // the collider the tiles see, before the object's scale
};

struct CameraData {
    float positionease = 0.1f;
    engine::Vec3 offsetposition{0, 14, -24};
    float pitch = 24; // degrees below the horizon
    float fieldofview = 60;
};

struct ChanceData {
    std::string platformname;
    float chance = 0;
    float change = 0;
    int requiredscore = 0;
};

struct TriggerData {
    engine::Vec3 center{0};
    engine::Vec3 size{1};
    std::string type;
};

enum class Motion { None, Moving, Turning };

struct TileData {
    std::string name;
    engine::Color color{1, 1, 1, 1};
    engine::Vec3 size{4, 0.6f, 8};
    std::vector<TriggerData> triggers;
    std::array<int, 2> soundrange{0, 1};
    Motion motion = Motion::None;
    bool marker = false;         // the perfect tile's marker
    bool arrow = false;          // booster chevrons
    std::string spikes = "none"; // "none", "full", or "half" (the trigger with type "Spiked")
    engine::Color effectcolor{1, 1, 1, 1};
    engine::Color metercolor{1, 1, 1, 1};
};

struct MapData {
    int platformcount = 25;
    std::vector<ChanceData> normalplatformobjects;
    std::vector<ChanceData> allplatformobjects;
    std::vector<TileData> platformobjects;
};

struct UiData {
    int colorid = 0;
    float colorchangespeed = 0.08f;
    engine::Color currentcolor{1, 1, 1, 1};
    std::vector<engine::Color> groundcolors;
    std::string title = "VORLA";
    std::string tapprompt = "TAP TO PLAY";
    std::string cliptext = "SAVE CLIP";
    std::string tutorialtext = "DRAG TO STEER";
    std::array<std::string, 3> failtexts{"FELL", "SPIKED", "TIME OUT"};
};

struct SoundData {
    std::vector<std::string> sounds;
    std::array<std::string, 2> music;
};

struct ServiceData {
    std::string appName = "Vorla";
    std::string databaseurl;
    std::array<std::string, 2> appIds;
    std::array<std::string, 2> adUnitIds;
    std::string advertcreative;
    std::string socialappid;
    std::string collectorurl;
    bool developmenteditor = false;
};

struct CaptureData {
    bool enabled = true;
    long long budgetbytes = 64ll * 1024 * 1024;
    int everyframes = 1;   // one capture every this many rendered frames
    int height = 0;        // captures are scaled down to this height; 0: the screen's
    float clipseconds = 4; // how much of the last game a saved clip holds
};

struct DisplayData {
    std::string antialiasing = "auto"; // auto, msaa, fxaa or none
};

struct SceneData {
    // The identity of the tunables the rules read (the manager, ball and track sections as
    // the file gives them): a replay names the scene it was played on by it.
    std::uint64_t tunables_hash = 0;
    ManagerData manager;
    BallData ball;
    CameraData camera;
    MapData mapgenerator;
    UiData ui;
    SoundData sound;
    ServiceData services;
    CaptureData capture;
    DisplayData display;
};

} // namespace vorla::scene
