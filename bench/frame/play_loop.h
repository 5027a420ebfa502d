#pragma once
// The window loop of the game in play, on an offscreen window: the autopilot steers, a
// touch starts the next game, and each frame reports the CPU time of its two halves.
#include "app/headless/autopilot.h"
#include "app/session.h"
#include "backend/gl/renderer.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/sdl/window.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "scene/scene_data.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::bench {

// CPU time of the calling thread, in seconds, for one frame.
struct FrameSplit {
    double logic = 0; // Scene::frame and Scene::end_of_frame
    double draw = 0;  // Renderer::draw
    bool in_play = false;
};

class PlayLoop {
public:
    // Null with `error` set when no offscreen context could be made.
    static std::unique_ptr<PlayLoop> open(glm::ivec2 size, std::uint64_t seed, std::string& error);
    ~PlayLoop();

    // One frame in the window loop's order; the GPU's share is finished outside the clocks.
    // Without `draw` the renderer is left out, to see the logic with warm caches.
    FrameSplit frame(bool draw = true);
    const gl::Renderer& renderer() const { return *renderer_; }
    // Games ended so far.
    int games() const { return settings_->get_int("playcount"); }

private:
    PlayLoop() = default;
    bool in_play() const;
    void give_input();

    std::filesystem::path folder_;
    platform::NullLog log_;
    std::unique_ptr<sdl::Window> window_;
    std::unique_ptr<gl::Renderer> renderer_;
    scene::SceneData data_;
    std::unique_ptr<platform::SettingsStore> settings_;
    headless::JsonlTrace trace_{nullptr, nullptr};
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<headless::Autopilot> autopilot_;
};

} // namespace vorla::bench
