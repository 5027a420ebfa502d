#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::leaderboard_store {

enum class TextCheck { ok, invalid_utf8, control_character };

// Checks that text is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) and holds no control characters (U+0000-U+001F, U+007F-U+009F).
TextCheck check_text(std::string_view text);

// What a client may store in the leaderboard. The embedded store and the server share these,
// so a write refused by one is refused by the other with the same words.
namespace rules {

inline constexpr std::size_t max_name_bytes = 64;
inline constexpr std::int64_t min_score = -2147483648LL;
inline constexpr std::int64_t max_score = 0;
inline constexpr std::int64_t max_query_limit = 100;
inline constexpr std::size_t max_segment_length = 64;
inline constexpr std::size_t player_id_length = 20;
inline constexpr std::size_t min_token_length = 32;
inline constexpr std::size_t max_token_length = 128;
inline constexpr const char* records_segment = "Users";
inline constexpr const char* name_field = "Name";
inline constexpr const char* score_field = "Score";
inline constexpr const char* rank_field = "Rank";
inline constexpr const char* replay_field = "Replay";
// In the board's list only: whether the record's replay can be read, so a client knows which
// lines have a game to watch before it asks.
inline constexpr const char* has_replay_field = "HasReplay";
// A replay is base64 text; a game of a quarter of an hour is a few KiB.
inline constexpr std::size_t max_replay_bytes = 48 * 1024;
// Replays are kept for this many records at the top of each board, enough for the top list.
inline constexpr std::int64_t kept_replays = max_query_limit;
// Replays are served for the records a player can see on the board.
inline constexpr std::int64_t watchable_rank = 40;

// A path segment: 1 to 64 of A-Z a-z 0-9 _ -. Keeps "..", "." and encoded tricks out.
bool is_safe_segment(std::string_view segment);
// A player id: 20 characters of the push-id alphabet.
bool is_player_id(std::string_view id);
// A player id as the game makes them: its first 8 characters are the time it was made, in ms
// since 1970 in the push-id digits, from 2020 to a day past `now_ms`; 12 random ones follow.
// Ids of other shapes could be chosen to sort first.
bool is_made_push_id(std::string_view id, std::int64_t now_ms);
// An install token: 32 to 128 of A-Z a-z 0-9 _ -.
bool is_token_shaped(std::string_view token);

// Why a value cannot be stored, or nothing when it can.
std::optional<std::string> name_problem(std::string_view name);
std::optional<std::string> score_problem(std::int64_t score);
// A replay: 1 to max_replay_bytes of base64 (standard alphabet, padded).
std::optional<std::string> replay_problem(std::string_view replay);

} // namespace rules
} // namespace vorla::leaderboard_store
