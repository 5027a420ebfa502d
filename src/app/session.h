#pragma once
#include "engine/scene.h"
#include "game/context.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/settings_store.h"
#include "platform/core/trace.h"
#include "scene/scene_builder.h"
#include "scene/scene_data.h"

#include <memory>
#include <utility>

namespace vorla::app {

// One running game: the scene, its context and the outside world it talks to. Backends
// make one and drive its frames.
class Session {
public:
    Session(const scene::SceneData& data, platform::SettingsStore& settings, platform::Log& log, platform::Trace& trace,
            std::uint64_t seed, game::Services services = {}, platform::MainThreadQueue* queue = nullptr)
        : queue_(queue ? queue : &own_queue_), context_{scene_, settings, log, trace, std::move(services)} {
        scene_.random().seed(seed);
        context_.seeds = game::GameSeeds(seed);
        built_ = scene::build_scene(data, context_);
    }

    engine::Scene& scene() { return scene_; }
    game::Context& context() { return context_; }
    const scene::BuiltScene& built() const { return built_; }
    // Completions from other threads; the services post to it.
    platform::MainThreadQueue& queue() { return *queue_; }

private:
    engine::Scene scene_;
    platform::MainThreadQueue own_queue_;
    platform::MainThreadQueue* queue_;
    game::Context context_;
    scene::BuiltScene built_;
};

} // namespace vorla::app
