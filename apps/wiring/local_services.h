#pragma once
#include "game/context.h"
#include "scene/scene_data.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::platform {
class AdvertPresenter;
class AdvertSdk;
class MainThreadQueue;
struct LocalAnalytics;
namespace database {
class DatabaseClient;
}
} // namespace vorla::platform

namespace vorla::app {

// The services of one run as this device has them: analytics journals, the house advert,
// the leaderboard (embedded, or the server the scene names) and the keyboard. Every call
// is also written to the trace (a no-op trace outside the headless runner).
class LocalServices {
public:
    LocalServices(const scene::ServiceData& data, const std::filesystem::path& data_folder,
                  const std::filesystem::path& assets, platform::MainThreadQueue& queue, platform::Log& log,
                  platform::Trace& trace, platform::SettingsStore& settings, platform::AdvertPresenter& presenter,
                  platform::OnScreenKeyboard* keyboard);
    ~LocalServices();

    game::Services services() const { return services_; }

    // This install's random id, sent with every analytics batch (settings key
    // "analyticsinstallid"). Made on the first launch; call once the session is built,
    // since the game's first-launch wipe of the store would otherwise take it.
    const std::string& install_id() const { return install_id_; }
    void keep_install_id(platform::SettingsStore& settings) const;

private:
    std::string install_id_;
    std::unique_ptr<platform::LocalAnalytics> analytics_;
    std::unique_ptr<platform::AdvertSdk> adverts_;
    std::unique_ptr<platform::database::DatabaseClient> database_;
    game::Services services_;
};

} // namespace vorla::app
