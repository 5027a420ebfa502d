/*
 * Selects the database backend from the configuration: an empty URL gives the client built on the
 * embedded file, any other URL the HTTP client.
 */
#include "platform/database/database_client.h"
#include "platform/database/embedded_client.h"
#include "platform/database/rest_client.h"

namespace vorla::platform::database {

std::unique_ptr<DatabaseClient> make_database_client(const DatabaseConfig& config, MainThreadQueue& queue,
                                                     SettingsStore& settings, Log& log) {
    if (config.url.empty()) return std::make_unique<EmbeddedClient>(config.embedded_file, queue, settings, log);
    // A malformed URL still lands here; the client then faults its requests instead of falling
    // back to the embedded file.
    return std::make_unique<RestClient>(config, queue, settings, log);
}

} // namespace vorla::platform::database
