// The web build's database clients: the device's store, or the server over fetch.
#include "platform/database/embedded_client.h"
#include "platform/database/web/fetch_rest_client.h"

namespace vorla::platform::database {

std::unique_ptr<DatabaseClient> make_database_client(const DatabaseConfig& config, MainThreadQueue& queue,
                                                     SettingsStore& settings, Log& log) {
    if (config.url.empty()) return std::make_unique<EmbeddedClient>(config.embedded_file, queue, settings, log);
    return std::make_unique<FetchRestClient>(config, queue, settings, log);
}

} // namespace vorla::platform::database
