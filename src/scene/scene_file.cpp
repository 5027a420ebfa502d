/*
 * Turns the text of a scene file into a SceneData of checked values, or throws before one is
 * returned. load_scene() reads the bytes and hands them to parse_scene(), which parses them once,
 * hashes the raw JSON and then passes sections to the read_ functions. Those end with done(), so a
 * new field has to be read before that call or it is refused as unknown. Checks that need two
 * sections, such as tile sound ranges against the sound list, run in parse_scene() once both are
 * read, so the order of its steps matters.
 */
#include "scene/scene_file.h"

#include "scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vorla::scene {

namespace {

// Matched by exact spelling and case. The tile builder compares against "Spiked", "Large" and
// "Small" as literals, so a renamed entry must change there too.
const char* const landing_types[] = {"Normal", "Booster", "Perfect", "Mover", "Large", "Small", "Turnspike", "Spiked"};

ManagerData read_manager(const JsonReader& r) {
    ManagerData m;
    m.platformzdistance = r.number("platformzdistance", 1, 100);
    m.platformxdistance = r.number("platformxdistance", 1, 100);
    m.jumpseconds = r.number("jumpseconds", 0.05f, 10);
    m.dragsensitivity = r.number("dragsensitivity", 0, 1000);
    m.platformsizeduration = r.number("platformsizeduration", 0, 600);
    r.done();
    return m;
}

BallData read_ball(const JsonReader& r) {
    BallData b;
    // The minimum of 2 makes the two index reads below valid; entries after the second are not
    // kept.
    const auto colors = r.colors("ballcolors", 2);
    b.ballcolors = {colors[0], colors[1]};
    const auto trails = r.colors("trailcolors", 2);
    b.trailcolors = {trails[0], trails[1]};
    // Must stay above 0: build_ball() divides the tiles' top by it to place the squash pivot, so a
    // scale of 2 gives -0.13 / 2 = -0.065.
    b.scale = r.number("scale", 0.1f, 10);
    b.radius = r.number("radius", 0.05f, 10);
    b.contactradius = r.number("contactradius", 0.01f, 10);
    r.done();
    return b;
}

CameraData read_camera(const JsonReader& r) {
    CameraData c;
    c.positionease = r.number("positionease", 0, 1);
    c.offsetposition = r.vec3("offsetposition");
    c.pitch = r.number("pitch", -89, 89);
    c.fieldofview = r.number("fieldofview", 10, 150);
    r.done();
    return c;
}

std::vector<ChanceData> read_table(const JsonReader& r, const std::string& key) {
    std::vector<ChanceData> table;
    for (const JsonReader& e : r.objects(key)) {
        ChanceData d;
        d.platformname = e.text("platformname");
        d.chance = e.number("chance", 1, 100);
        d.change = e.number("change", -5, 5);
        d.requiredscore = e.integer("requiredscore", 0, 1'000'000'000);
        e.done();
        table.push_back(d);
    }
    return table;
}

TriggerData read_trigger(const JsonReader& r) {
    TriggerData t;
    t.center = r.vec3("center");
    t.size = r.vec3("size");
    // vec3() takes no limits, so the sides are checked here; a side of exactly 0 is refused too.
    if (t.size.x <= 0 || t.size.y <= 0 || t.size.z <= 0) r.fail("size", "every side must be greater than 0");
    t.type = r.text("type");
    r.done();
    return t;
}

TileData read_tile(const JsonReader& r) {
    TileData t;
    t.name = r.text("name");
    t.color = r.color("color");
    t.size = r.vec3("size", t.size);
    for (const JsonReader& trigger : r.objects("triggers")) t.triggers.push_back(read_trigger(trigger));
    if (t.triggers.empty()) r.fail("triggers", "a tile needs at least one trigger volume");
    t.soundrange = r.int_pair("soundrange", t.soundrange);
    // The upper end is exclusive: [0, 1] means sound 0 alone. Whether the sounds exist is checked
    // in parse_scene(), when their number is known.
    if (t.soundrange[0] < 0 || t.soundrange[1] < t.soundrange[0])
        r.fail("soundrange", "expected [lowest, highest + 1] with 0 <= lowest <= highest + 1");
    const std::string motion = r.choice("motion", {"none", "moving", "turning"}, "none");
    t.motion = motion == "moving" ? Motion::Moving : motion == "turning" ? Motion::Turning : Motion::None;
    t.marker = r.boolean("marker", false);
    t.arrow = r.boolean("arrow", false);
    t.spikes = r.choice("spikes", {"none", "full", "half"}, "none");
    // Falls back to the tile's own colour, so "color" must be read first.
    t.effectcolor = r.color("effectcolor", t.color);
    t.metercolor = r.color("metercolor", {1, 1, 1, 1});
    r.done();
    return t;
}

// Compares counts, not names: a table may be shorter than the template list but not longer. The
// templates must therefore be read before this is called.
void check_table(const JsonReader& r, const std::string& key, const std::vector<ChanceData>& table, std::size_t kinds) {
    if (table.size() > kinds)
        r.fail(key, fmt::format("has {} entries but there are only {} tile templates", table.size(), kinds));
}

MapData read_map(const JsonReader& r) {
    MapData m;
    m.platformcount = r.integer("platformcount", 1, 200);
    m.normalplatformobjects = read_table(r, "normalplatformobjects");
    m.allplatformobjects = read_table(r, "allplatformobjects");
    for (const JsonReader& tile : r.objects("platformobjects")) m.platformobjects.push_back(read_tile(tile));
    // The start rows place templates 0 and 4.
    if (m.platformobjects.size() < 5)
        r.fail("platformobjects", fmt::format("needs at least 5 tile templates (the start rows use 0 and 4), has {}",
                                              m.platformobjects.size()));
    check_table(r, "normalplatformobjects", m.normalplatformobjects, m.platformobjects.size());
    check_table(r, "allplatformobjects", m.allplatformobjects, m.platformobjects.size());
    r.done();
    return m;
}

UiData read_ui(const JsonReader& r) {
    UiData u;
    u.colorid = r.integer("colorid", 0, 1000);
    u.colorchangespeed = r.number("colorchangespeed", 0.0001f, 2);
    u.currentcolor = r.color("currentcolor");
    u.groundcolors = r.colors("groundcolors", 1);
    // The limit of 1000 above is just a first bound; the list's length sets the real one. With 3
    // ground colours, ids 0 to 2 pass.
    if (u.colorid >= static_cast<int>(u.groundcolors.size())) r.fail("colorid", "must index into groundcolors");
    u.title = r.text("title", u.title);
    u.tapprompt = r.text("tapprompt", u.tapprompt);
    u.cliptext = r.text("cliptext", u.cliptext);
    u.tutorialtext = r.text("tutorialtext", u.tutorialtext);
    // texts() has no fallback form, so the key is tested first and the defaults in UiData stay
    // when it is absent.
    if (r.has("failtexts")) {
        const auto texts = r.texts("failtexts", 3);
        u.failtexts = {texts[0], texts[1], texts[2]};
    }
    r.done();
    return u;
}

SoundData read_sound(const JsonReader& r) {
    SoundData s;
    s.sounds = r.texts("sounds", 6);
    const auto music = r.texts("music", 2);
    s.music = {music[0], music[1]};
    r.done();
    return s;
}

ServiceData read_services(const JsonReader& r) {
    ServiceData s;
    s.appName = r.text("appName");
    if (s.appName.empty()) r.fail("appName", "must not be empty");
    s.databaseurl = r.text("databaseurl", "");
    const auto app_ids = r.texts("appIds", 2);
    s.appIds = {app_ids[0], app_ids[1]};
    const auto unit_ids = r.texts("adUnitIds", 2);
    s.adUnitIds = {unit_ids[0], unit_ids[1]};
    s.advertcreative = r.text("advertcreative", "");
    s.socialappid = r.text("socialappid", "");
    s.collectorurl = r.text("collectorurl", "");
    s.developmenteditor = r.boolean("developmenteditor", false);
    r.done();
    return s;
}

CaptureData read_capture(const JsonReader& r) {
    CaptureData c;
    c.enabled = r.boolean("enabled", true);
    // Read as a float because the limit of 4e9 does not fit a 32-bit int. Large values are rounded
    // to a float's 24 significant bits: 64 MiB is exact, but near 4e9 the steps are 256 bytes.
    c.budgetbytes = static_cast<long long>(r.number("budgetbytes", 0, 4e9f));
    c.everyframes = r.integer("everyframes", 1, 60, c.everyframes);
    c.height = r.integer("height", 0, 8192, c.height);
    c.clipseconds = r.number("clipseconds", 0.5f, 30, c.clipseconds);
    r.done();
    return c;
}

// Runs after read_map() and takes the same reader, so that a complaint carries the section's path
// and the tile's index.
void check_landing_types(const JsonReader& map, const MapData& m) {
    for (std::size_t i = 0; i < m.platformobjects.size(); ++i)
        for (const TriggerData& t : m.platformobjects[i].triggers) {
            bool known = false;
            for (const char* type : landing_types) known = known || t.type == type;
            // A tile may report an unknown type on purpose (it then scores nothing), but a
            // typo is far more likely: refuse it.
            if (!known)
                map.fail(fmt::format("platformobjects[{}].triggers.type", i),
                         fmt::format("\"{}\" is not a landing type", t.type));
        }
}

// FNV-1a over the canonical text (keys sorted, no spaces) of the sections the rules read, so
// the file's layout and its other sections (texts, colours of the screens, services) do not
// change it.
std::uint64_t tunables_hash(const nlohmann::json& json) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char* section : {"manager", "ball", "mapgenerator"}) {
        // A missing section hashes as "null" instead of stopping here. The raw JSON is hashed,
        // before defaults are filled in, so writing out a tile's default "motion" changes the hash
        // although the tile stays the same. The order of the sections counts as well.
        const std::string text = std::string(section) + "=" + json.value(section, nlohmann::json()).dump() + ";";
        // The cast matters where char is signed: byte 0xE9 would otherwise widen to
        // 0xFFFFFFFFFFFFFFE9 and give another hash than on a platform with unsigned char. The
        // product wraps modulo 2^64, as the hash expects.
        for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

SceneData parse_scene(std::string_view text, const std::string& file_name) {
    const nlohmann::json json = parse_scene_json(text, file_name);
    // Readers keep references to the parsed JSON and the file name, so both must outlive them.
    const JsonReader root(json, "", file_name);
    SceneData data;
    data.tunables_hash = tunables_hash(json);
    data.manager = read_manager(root.object("manager"));
    data.ball = read_ball(root.object("ball"));
    data.camera = read_camera(root.object("camera"));
    const JsonReader map = root.object("mapgenerator");
    data.mapgenerator = read_map(map);
    check_landing_types(map, data.mapgenerator);
    data.ui = read_ui(root.object("ui"));
    const JsonReader sound = root.object("sound");
    data.sound = read_sound(sound);
    for (std::size_t i = 0; i < data.mapgenerator.platformobjects.size(); ++i) {
        const auto [lo, hi] = data.mapgenerator.platformobjects[i].soundrange;
        // max() also covers an empty range. With 6 sounds, [4, 6] reaches 5 and passes, while [6,
        // 6] would give 5 by its upper end alone but is refused for its start of 6.
        if (std::max(lo, hi - 1) >= static_cast<int>(data.sound.sounds.size()))
            map.fail(fmt::format("platformobjects[{}].soundrange", i),
                     fmt::format("reaches past the {} sounds", data.sound.sounds.size()));
    }
    data.services = read_services(root.object("services"));
    // Optional: without the section the defaults in CaptureData hold.
    if (root.has("capture")) data.capture = read_capture(root.object("capture"));
    if (root.has("display")) {
        const JsonReader display = root.object("display");
        data.display.antialiasing = display.choice("antialiasing", {"auto", "msaa", "fxaa", "none"}, "auto");
        display.done();
    }
    // Comes last, when the known sections have been asked for. A misspelt "capture" is passed over
    // by has() above and refused here.
    root.done();
    return data;
}

SceneData load_scene(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(fmt::format("{}: cannot open the scene file", file.string()));
    std::ostringstream text;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still returns an
    // empty text, which the parser then refuses as malformed.
    text << in.rdbuf();
    return parse_scene(text.str(), file.string());
}

} // namespace vorla::scene
