/*
 * Turns the JSON body of an update into a RecordWrite for one record, or into the reason it is
 * refused. Both overloads check the object first, then pass each key and value to set_field, whose
 * setters check the value against the rules and store it. A setter answers nothing on success; the
 * first problem ends the reading, and the half-filled write is dropped with it. The token is left
 * empty here.
 */
#include "leaderboard_store/record_update.h"
#include "leaderboard_store/rules.h"

#include <fmt/format.h>

namespace vorla::leaderboard_store {
namespace {

RecordUpdate refuse(std::string problem) { return {std::nullopt, std::move(problem)}; }

std::optional<std::string> set_name(RecordWrite& w, const nlohmann::ordered_json& value) {
    if (!value.is_string()) return "\"Name\" must be a string";
    auto name = value.get<std::string>();
    if (auto problem = rules::name_problem(name)) return problem;
    w.name = std::move(name);
    return std::nullopt;
}

std::optional<std::string> set_score(RecordWrite& w, const nlohmann::ordered_json& value) {
    if (!value.is_number_integer()) return "\"Score\" must be an integer";
    // Scores are never positive; a large unsigned one must not wrap into range.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > 0)
        return fmt::format("\"Score\" must be an integer from {} to {}, not {}", rules::min_score, rules::max_score,
                           value.get<std::uint64_t>());
    // An unsigned value that gets here is 0, so the conversion keeps it. Without the check above,
    // 18446744073709551615 would become -1 and could pass as a score.
    auto score = value.get<std::int64_t>();
    if (auto problem = rules::score_problem(score)) return problem;
    w.score = score;
    return std::nullopt;
}

std::optional<std::string> set_replay(RecordWrite& w, const nlohmann::ordered_json& value) {
    if (!value.is_string()) return "\"Replay\" must be a string";
    const auto& replay = value.get_ref<const std::string&>();
    if (auto problem = rules::replay_problem(replay)) return problem;
    w.replay = replay;
    return std::nullopt;
}

std::optional<std::string> set_field(RecordWrite& w, std::string_view field, const nlohmann::ordered_json& value) {
    if (field == rules::name_field) return set_name(w, value);
    if (field == rules::score_field) return set_score(w, value);
    if (field == rules::replay_field) return set_replay(w, value);
    return fmt::format("only \"Name\", \"Score\" and \"Replay\" can be written, not \"{}\"",
                       rules::is_safe_segment(field) ? field : std::string_view("?"));
}

// Refusing an empty object means the loops below run at least once, so an accepted collection
// update has its record id set.
std::optional<std::string> object_problem(const nlohmann::ordered_json& body) {
    if (!body.is_object()) return "an update is a JSON object of paths to values";
    if (body.empty()) return "the update is empty";
    return std::nullopt;
}

} // namespace

RecordUpdate read_record_update(const CollectionPath& target, const nlohmann::ordered_json& body) {
    if (auto problem = object_problem(body)) return refuse(*problem);
    RecordWrite w{target.app, {}, {}, {}, {}, {}};
    for (const auto& [key, value] : body.items()) {
        auto slash = key.find('/');
        // With a 20-character id the slash is at 20: characters 0 to 19 are the id, and the field
        // starts at 21. The npos test comes first, as slash + 1 would otherwise wrap to 0.
        if (slash == std::string::npos || key.find('/', slash + 1) != std::string::npos)
            return refuse("each key is <player id>/Name, <player id>/Score or <player id>/Replay");
        auto id = key.substr(0, slash);
        if (!rules::is_player_id(id)) return refuse("a player id is 20 characters of A-Z a-z 0-9 _ -");
        // The id is empty only before the first key, so that key fixes the record and the later
        // ones must repeat it.
        if (!w.id.empty() && w.id != id) return refuse("one update writes one record");
        w.id = id;
        if (auto problem = set_field(w, std::string_view(key).substr(slash + 1), value)) return refuse(*problem);
    }
    return {std::move(w), {}};
}

RecordUpdate read_record_update(const RecordPath& target, const nlohmann::ordered_json& body) {
    if (auto problem = object_problem(body)) return refuse(*problem);
    RecordWrite w{target.app, target.id, {}, {}, {}, {}};
    for (const auto& [key, value] : body.items())
        if (auto problem = set_field(w, key, value)) return refuse(*problem);
    return {std::move(w), {}};
}

} // namespace vorla::leaderboard_store
