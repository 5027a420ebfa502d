/*
 * Builds a game from one seed: the scene's random generator and the context's seeds are both set
 * before build_scene is handed the context.
 */
#include "app/session.h"

namespace vorla::app {

Session::Session(const scene::SceneData& data, platform::SettingsStore& settings, platform::Log& log,
                 platform::Trace& trace, std::uint64_t seed, game::Services services, platform::MainThreadQueue* queue)
    : queue_(queue ? queue : &own_queue_), context_{scene_, settings, log, trace, services} {
    scene_.random().seed(seed);
    context_.seeds = game::GameSeeds(seed);
    built_ = scene::build_scene(data, context_);
}

} // namespace vorla::app
