/*
 * Reads scene JSON strictly, turning a wrong type, a value outside its limits or a misspelt name
 * into a SceneError that says where it is. Text is parsed first, and a reader is then set on an
 * object of the result; readers for nested objects are made from it and carry a longer path.
 * Lookups go through one private method that also notes the name as asked for. Once the wanted
 * fields are read, done compares those notes with the names present, so it must come last and be
 * called on each nested reader as well.
 */
#include "scene/json_reader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

namespace vorla::scene {

using nlohmann::json;

namespace {
// The default case takes in the signed, unsigned and floating kinds, which read the same to the
// person fixing the scene.
const char* type_name(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a true/false value";
    case json::value_t::string: return "a text";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
    }
}
// Follows where a parse is (keys and list positions) to say which field a bad number is in.
class FieldTracker : public nlohmann::json_sax<json> {
public:
    // Joins the open levels into a path. For {"a":[1,{"b":1e400}]} the levels hold key a, index 1
    // and key b, giving "a[1].b". An object that has had no key yet adds nothing.
    std::string field() const {
        std::string text;
        for (const auto& level : levels_) {
            if (level.in_list) text += fmt::format("[{}]", level.index);
            else if (!level.key.empty()) text += (text.empty() ? "" : ".") + level.key;
        }
        return text.empty() ? "top level" : text;
    }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& key) override {
        // The key stays until the next one replaces it, so it still names the field when its value
        // turns out bad.
        levels_.back().key = key;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // The bad value takes the next place in a list, as a good one would.
        if (!levels_.empty() && levels_.back().in_list) ++levels_.back().index;
        // Stops the parse with the levels left as they were, which is what field reads afterwards.
        return false;
    }

private:
    struct Level {
        bool in_list = false;
        // One before the first element, so that counting a value as it begins makes the first one
        // 0.
        int index = -1;
        std::string key;
    };
    // Counts a value in the list that holds it; inside an object the key already tells the place.
    bool value() {
        if (!levels_.empty() && levels_.back().in_list) ++levels_.back().index;
        return true;
    }
    bool open(bool list) {
        // A nested list or object is itself an element of its parent, so it is counted there
        // before its own level opens.
        value();
        levels_.push_back({list, -1, {}});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }
    std::vector<Level> levels_;
};

} // namespace

json parse_scene_json(std::string_view text, const std::string& file) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw SceneError(fmt::format("{}: not valid JSON: {}", file, e.what()));
    } catch (const json::out_of_range&) {
        // The text is parsed a second time just to learn the place, a cost paid only on this
        // failure.
        FieldTracker tracker;
        json::sax_parse(text, &tracker);
        throw SceneError(fmt::format("{}: {}: a number beyond the range of a double", file, tracker.field()));
    }
}

// Keeps references to the JSON value and the file name, so both must outlive the reader and the
// readers made from it. The path is empty for the top object.
JsonReader::JsonReader(const json& json, std::string path, const std::string& file)
    : json_(json), path_(std::move(path)), file_(file) {
    if (!json_.is_object())
        throw SceneError(fmt::format("{}: {}: expected an object, found {}", file_, path_.empty() ? "top level" : path_,
                                     type_name(json_)));
}

// With the path "tiles[2]" and the key "size" this gives "tiles[2].size".
std::string JsonReader::where(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

void JsonReader::fail(const std::string& key, const std::string& problem) const {
    throw SceneError(fmt::format("{}: {}: {}", file_, where(key), problem));
}

// Notes the name before looking it up. The notes are mutable because reading is const. A missing
// field ends in fail, which does not return, so the iterator is valid below.
const json& JsonReader::field(const std::string& key) const {
    read_.insert(key);
    auto it = json_.find(key);
    if (it == json_.end()) fail(key, "missing field");
    return *it;
}

JsonReader JsonReader::object(const std::string& key) const {
    const json& value = field(key);
    if (!value.is_object()) fail(key, fmt::format("expected an object, found {}", type_name(value)));
    return JsonReader(value, where(key), file_);
}

// Stops at the first element that is not an object. An empty list gives an empty result, and the
// elements' readers keep notes of their own.
std::vector<JsonReader> JsonReader::objects(const std::string& key) const {
    const json& value = field(key);
    if (!value.is_array()) fail(key, fmt::format("expected a list, found {}", type_name(value)));
    std::vector<JsonReader> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = fmt::format("{}[{}]", where(key), i);
        if (!value[i].is_object())
            throw SceneError(fmt::format("{}: {}: expected an object, found {}", file_, at, type_name(value[i])));
        out.emplace_back(value[i], at, file_);
    }
    return out;
}

// Both limits are allowed values. The test is made on the double, before narrowing to float could
// round the value.
float JsonReader::number(const std::string& key, float lo, float hi) const {
    const json& value = field(key);
    if (!value.is_number()) fail(key, fmt::format("expected a number, found {}", type_name(value)));
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) fail(key, fmt::format("{} is out of range {} to {}", v, lo, hi));
    return static_cast<float>(v);
}

// The fallback is returned as it is, without a range check. A field that is present must still
// pass the checks, even if it is null.
float JsonReader::number(const std::string& key, float lo, float hi, float fallback) const {
    return has(key) ? number(key, lo, hi) : (read_.insert(key), fallback);
}

int JsonReader::integer(const std::string& key, int lo, int hi) const {
    const json& value = field(key);
    // Goes by how the number is written: 3 passes, while 3.0 is stored as a floating value and is
    // refused as a fraction.
    if (!value.is_number_integer())
        fail(key,
             fmt::format("expected a whole number, found {}", value.is_number() ? "a fraction" : type_name(value)));
    // Read as a wider type so that a value such as 3000000000 reaches the range test instead of
    // being cut to an int first.
    const auto v = value.get<long long>();
    if (v < lo || v > hi) fail(key, fmt::format("{} is out of range {} to {}", v, lo, hi));
    return static_cast<int>(v);
}

int JsonReader::integer(const std::string& key, int lo, int hi, int fallback) const {
    return has(key) ? integer(key, lo, hi) : (read_.insert(key), fallback);
}

bool JsonReader::boolean(const std::string& key, bool fallback) const {
    // Nothing needs noting here, as done looks only at names that are present.
    if (!has(key)) return fallback;
    const json& value = field(key);
    if (!value.is_boolean()) fail(key, fmt::format("expected true or false, found {}", type_name(value)));
    return value.get<bool>();
}

std::string JsonReader::text(const std::string& key) const {
    const json& value = field(key);
    if (!value.is_string()) fail(key, fmt::format("expected a text, found {}", type_name(value)));
    return value.get<std::string>();
}

std::string JsonReader::text(const std::string& key, const std::string& fallback) const {
    return has(key) ? text(key) : (read_.insert(key), fallback);
}

std::string JsonReader::choice(const std::string& key, std::initializer_list<const char*> options,
                               const char* fallback) const {
    // The fallback goes through the same comparison, so it must be one of the options too;
    // otherwise an absent field fails.
    std::string value = text(key, fallback);
    for (const char* option : options)
        if (value == option) return value;
    fail(key, fmt::format("\"{}\" is none of: {}", value, fmt::join(options, ", ")));
}

engine::Vec3 JsonReader::vec3(const std::string& key) const {
    const json& value = field(key);
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number())
        fail(key, "expected a list of three numbers");
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

engine::Vec3 JsonReader::vec3(const std::string& key, engine::Vec3 fallback) const {
    return has(key) ? vec3(key) : (read_.insert(key), fallback);
}

// Takes the place as text instead of a key, so that a list element can be named as well as a
// field.
engine::Color JsonReader::parse_color(const json& value, const std::string& at) const {
    // "#rrggbb" or "#rrggbbaa".
    const auto bad = [&] {
        throw SceneError(fmt::format("{}: {}: expected a colour as \"#rrggbb\" or \"#rrggbbaa\"", file_, at));
    };
    if (!value.is_string()) bad();
    const std::string s = value.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') bad();
    // stoi alone would let through a sign or a space, and would stop quietly at a bad second
    // digit. The cast keeps isxdigit from getting a negative value.
    for (std::size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) bad();
    // Two hex digits become 0 to 1: "#ff8000" gives 1, 128/255 or about 0.5, and 0, with alpha 1
    // as no fourth pair is there.
    auto channel = [&](std::size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
    return {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
}

engine::Color JsonReader::color(const std::string& key) const { return parse_color(field(key), where(key)); }

engine::Color JsonReader::color(const std::string& key, engine::Color fallback) const {
    return has(key) ? color(key) : (read_.insert(key), fallback);
}

std::vector<engine::Color> JsonReader::colors(const std::string& key, std::size_t min_count) const {
    const json& value = field(key);
    if (!value.is_array()) fail(key, fmt::format("expected a list of colours, found {}", type_name(value)));
    // A minimum of 0 lets an empty list through.
    if (value.size() < min_count) fail(key, fmt::format("needs at least {} colours, has {}", min_count, value.size()));
    std::vector<engine::Color> out;
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(parse_color(value[i], fmt::format("{}[{}]", where(key), i)));
    return out;
}

std::vector<std::string> JsonReader::texts(const std::string& key, std::size_t min_count) const {
    const json& value = field(key);
    if (!value.is_array()) fail(key, fmt::format("expected a list of texts, found {}", type_name(value)));
    if (value.size() < min_count) fail(key, fmt::format("needs at least {} entries, has {}", min_count, value.size()));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string())
            throw SceneError(
                fmt::format("{}: {}[{}]: expected a text, found {}", file_, where(key), i, type_name(value[i])));
        out.push_back(value[i].get<std::string>());
    }
    return out;
}

// A present field must hold exactly two whole numbers; the fallback stands in only for an absent
// one.
std::array<int, 2> JsonReader::int_pair(const std::string& key, std::array<int, 2> fallback) const {
    if (!has(key)) return fallback;
    const json& value = field(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer())
        fail(key, "expected a list of two whole numbers");
    return {value[0].get<int>(), value[1].get<int>()};
}

// Fails on the first name that was not asked for. Testing with has does not count as asking, and
// nested objects are not entered.
void JsonReader::done() const {
    for (const auto& [key, value] : json_.items())
        if (!read_.contains(key)) fail(key, "unknown field");
}

} // namespace vorla::scene
