#pragma once
#include "engine/math.h"
#include "scene/scene_file.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace vorla::scene {

// Parses a scene file's text. Malformed JSON, and a number past a double's range (such as
// 1e400, which the library refuses with a message of its own), throw SceneError naming the
// file and, for the number, the field.
nlohmann::json parse_scene_json(std::string_view text, const std::string& file);

// Walks one JSON object of a scene file, remembering where it is, so every complaint
// names the file and the field. Fields a reader never asked for are refused at the end,
// which catches misspelt names.
class JsonReader {
public:
    JsonReader(const nlohmann::json& json, std::string path, const std::string& file);

    bool has(const std::string& key) const { return json_.contains(key); }
    JsonReader object(const std::string& key) const;
    // Each element of an array of objects.
    std::vector<JsonReader> objects(const std::string& key) const;

    float number(const std::string& key, float lo, float hi) const;
    float number(const std::string& key, float lo, float hi, float fallback) const;
    int integer(const std::string& key, int lo, int hi) const;
    int integer(const std::string& key, int lo, int hi, int fallback) const;
    bool boolean(const std::string& key, bool fallback) const;
    std::string text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    std::string choice(const std::string& key, std::initializer_list<const char*> options, const char* fallback) const;
    engine::Vec3 vec3(const std::string& key) const;
    engine::Vec3 vec3(const std::string& key, engine::Vec3 fallback) const;
    engine::Color color(const std::string& key) const;
    engine::Color color(const std::string& key, engine::Color fallback) const;
    std::vector<engine::Color> colors(const std::string& key, std::size_t min_count) const;
    std::vector<std::string> texts(const std::string& key, std::size_t min_count) const;
    std::array<int, 2> int_pair(const std::string& key, std::array<int, 2> fallback) const;

    // Refuses fields nobody read.
    void done() const;

    [[noreturn]] void fail(const std::string& key, const std::string& problem) const;

private:
    const nlohmann::json& field(const std::string& key) const;
    std::string where(const std::string& key) const;
    engine::Color parse_color(const nlohmann::json& value, const std::string& where_) const;

    const nlohmann::json& json_;
    std::string path_;
    const std::string& file_;
    mutable std::set<std::string> read_;
};

} // namespace vorla::scene
