/*
 * Returns the stored token, or makes and stores one when the setting reads empty, which covers an
 * absent key too.
 */
#include "platform/database/install_token.h"
#include "platform/database/secure_random.h"

#include "platform/core/settings_store.h"

namespace vorla::platform::database {

std::string install_token(SettingsStore& settings) {
    auto token = settings.get_string(install_token_key);
    if (!token.empty()) return token;
    token = secure_random_hex(32);
    settings.set_string(install_token_key, token);
    return token;
}

} // namespace vorla::platform::database
