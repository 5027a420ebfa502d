// A broken scene file stops the start with one clear message; the shipped one loads.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// Compares whole sets, so a landing type that is missing from the scene and one that is new to it
// both fail. A new kind has to be added to this list.
TEST(SceneFile, TheShippedSceneLoadsWithEveryLandingKind) {
    const auto data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::set<std::string> types;
    for (const auto& tile : data.mapgenerator.platformobjects)
        for (const auto& t : tile.triggers) types.insert(t.type);
    EXPECT_EQ(types, (std::set<std::string>{"Normal", "Booster", "Perfect", "Mover", "Large", "Small", "Turnspike",
                                            "Spiked"}));
    EXPECT_EQ(data.mapgenerator.platformobjects[0].triggers[0].type, "Normal");
    EXPECT_GE(data.sound.sounds.size(), 6u);
}

// Every clip in the sound list is played by something, and the resize sound by the kinds
// that resize the track.
TEST(SceneFile, EveryClipOfTheSoundListIsPlayedAndTheResizeKindsPlayTheResizeSound) {
    // Gathers the sound indices that can be played, then looks for list entries outside that set.
    const auto data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    const auto& sounds = data.sound.sounds;
    std::set<int> played{5}; // the fail sound, played by the rules
    for (const auto& tile : data.mapgenerator.platformobjects) {
        // The range is half open: {2, 4} would play sounds 2 and 3, and equal ends would play
        // nothing.
        for (int n = tile.soundrange[0]; n < tile.soundrange[1]; ++n) played.insert(n);
        std::set<std::string> types;
        for (const auto& t : tile.triggers) types.insert(t.type);
        if (types.contains("Large") || types.contains("Small")) {
            SCOPED_TRACE(tile.name);
            // Must be fatal, because the index is used to read the list two lines down.
            ASSERT_LT(tile.soundrange[0], static_cast<int>(sounds.size()));
            // A range of one leaves no choice, so the tile plays the resize sound each time.
            EXPECT_EQ(tile.soundrange[1] - tile.soundrange[0], 1);
            EXPECT_EQ(sounds[tile.soundrange[0]], "resize.wav");
        }
    }
    for (std::size_t n = 0; n < sounds.size(); ++n)
        EXPECT_TRUE(played.contains(static_cast<int>(n))) << sounds[n] << " is never played";
}

// Turns the edited scene back into text and runs the real parser on it. The fallback "no error"
// contains none of the expected messages, so a scene that is wrongly accepted fails the
// comparison. Exceptions of another type pass through and fail the test.
std::string error_of(const nlohmann::json& scene) {
    try {
        scene::parse_scene(scene.dump(), "scene.json");
    } catch (const scene::SceneError& e) {
        return e.what();
    }
    return "no error";
}

// Each case breaks one thing in a good scene and expects its message.
TEST(SceneFile, EachKindOfBreakageNamesTheFileTheFieldAndTheProblem) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        const char* message;
    };
    // Messages are matched as substrings, so some cases give the full text and others only the
    // telling part.
    const Case cases[] = {
        {"missing", [](auto& j) { j["manager"].erase("jumpseconds"); },
         "scene.json: manager.jumpseconds: missing field"},
        {"mistyped", [](auto& j) { j["manager"]["platformzdistance"] = "ten"; },
         "scene.json: manager.platformzdistance: expected a number, found a text"},
        {"out of range", [](auto& j) { j["mapgenerator"]["allplatformobjects"][1]["change"] = 9; },
         "scene.json: mapgenerator.allplatformobjects[1].change: 9 is out of range -5 to 5"},
        {"misspelt", [](auto& j) { j["ball"]["colour"] = "#ffffff"; }, "scene.json: ball.colour: unknown field"},
        {"too few templates",
         [](auto& j) {
             // All three lists are cut to four entries. Shortening the templates alone would leave
             // the 8-entry table longer than the template list, which is an error of its own, as
             // the next case shows.
             auto& map = j["mapgenerator"];
             for (const char* key : {"platformobjects", "normalplatformobjects", "allplatformobjects"})
                 while (map[key].size() > 4) map[key].erase(map[key].size() - 1);
         },
         "scene.json: mapgenerator.platformobjects: needs at least 5 tile templates (the start rows use 0 and 4), has "
         "4"},
        {"table too long",
         [](auto& j) { j["mapgenerator"]["allplatformobjects"].push_back(j["mapgenerator"]["allplatformobjects"][0]); },
         "scene.json: mapgenerator.allplatformobjects: has 9 entries but there are only 8 tile templates"},
        {"bad colour", [](auto& j) { j["ui"]["groundcolors"][2] = "blue"; },
         "scene.json: ui.groundcolors[2]: expected a colour"},
        {"typo in a type", [](auto& j) { j["mapgenerator"]["platformobjects"][0]["triggers"][0]["type"] = "normal"; },
         "\"normal\" is not a landing type"},
        {"sound past the list",
         [](auto& j) {
             // The start 0 is valid, so only the end, 30 against 9 sounds, can be what is refused.
             j["mapgenerator"]["platformobjects"][0]["soundrange"] = nlohmann::json::array({0, 30});
         },
         "platformobjects[0].soundrange: reaches past the 9 sounds"},
        {"fraction for a count", [](auto& j) { j["mapgenerator"]["platformcount"] = 2.5; },
         "mapgenerator.platformcount: expected a whole number, found a fraction"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so that one edit cannot cause the next case's error.
        auto scene = default_scene_json();
        c.edit(scene);
        EXPECT_NE(error_of(scene).find(c.message), std::string::npos) << c.what << ": " << error_of(scene);
    }
}

// The text stops inside an object, so the parser fails before any field is looked at.
TEST(SceneFile, TextThatIsNotJsonIsRefusedWithTheParsersWords) {
    try {
        scene::parse_scene("{\"manager\": {", "broken.json");
        FAIL() << "no error";
    } catch (const scene::SceneError& e) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the parser's own words after it open.
        EXPECT_EQ(std::string(e.what()).rfind("broken.json: not valid JSON:", 0), 0u) << e.what();
    }
    // A file that cannot be opened gives the same exception type as a bad one, so a caller needs
    // only one handler.
    EXPECT_THROW(scene::load_scene("/no/such/scene.json"), scene::SceneError);
}

} // namespace
} // namespace vorla::test
