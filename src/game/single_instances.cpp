/*
 * Swaps the six controllers' instances for the given set and returns the earlier ones, ready to be
 * put back.
 */
#include "game/single_instances.h"

#include "game/audio/soundmanager.h"
#include "game/rules/manager.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/databasemanager.h"
#include "game/ui/uimanager.h"

namespace vorla::game {

single_instances single_instances::put() const {
    // Values fill the struct by position, so keep its field order.
    return {manager::exchange(rules),
            uimanager::exchange(screens),
            soundmanager::exchange(sound),
            databasemanager::exchange(database),
            AnalyticsManager::exchange(analytics),
            AdManager::exchange(adverts)};
}

} // namespace vorla::game
