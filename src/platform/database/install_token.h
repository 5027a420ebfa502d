#pragma once
#include <string>

namespace vorla::platform {
class SettingsStore;
}

namespace vorla::platform::database {

// The settings key of the secret that proves this install owns its leaderboard record.
inline constexpr const char* install_token_key = "usertoken";

// The install's token: made once (256 random bits as 64 hex digits) and kept in the settings
// store, then read back on every later call. Main thread, like the settings store.
std::string install_token(SettingsStore& settings);

} // namespace vorla::platform::database
