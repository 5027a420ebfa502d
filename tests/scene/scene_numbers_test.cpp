// A number past a double's range in a scene file is a scene error that names the file and
// the field, like every other mistake in it.
#include "scene/json_reader.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::scene;
namespace {

// A double ends near 1.8e308, so 1e400 is well-formed JSON that has no finite value. It must be
// reported by its place in the scene, not as a syntax error.
TEST(SceneNumbers, ANumberBeyondADoubleNamesTheFileAndTheField) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The cases cover the shapes of a path: a dot before a key, brackets for an index, a root
    // array that starts with its bracket, and a bare number with no path at all.
    const Case cases[] = {
        {R"({"ball": {"speed": 1e400}})", "scene.json: ball.speed: a number beyond the range of a double"},
        {R"({"ball": {"sizes": [1, 2, -1e400]}})", "scene.json: ball.sizes[2]: a number beyond"},
        {R"({"a": [{"b": 1}, {"c": [0, 1e999]}]})", "scene.json: a[1].c[1]: a number beyond"},
        {"[1e400]", "scene.json: [0]: a number beyond"},
        {"1e400", "scene.json: top level: a number beyond"},
    };
    for (const auto& c : cases) {
        try {
            parse_scene_json(c.text, "scene.json");
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // The JSON library's own exception text carries this marker and must not reach the
            // user.
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
        }
    }
}

TEST(SceneNumbers, LargeButFiniteNumbersAndMalformedTextKeepTheirUsualPaths) {
    // 1e300 is within range and must come through unchanged.
    EXPECT_EQ(parse_scene_json(R"({"x": 1e300})", "scene.json")["x"].get<double>(), 1e300);
    try {
        parse_scene_json(R"({"x": )", "scene.json");
        ADD_FAILURE() << "malformed text was accepted";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("scene.json: not valid JSON"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace vorla::test
