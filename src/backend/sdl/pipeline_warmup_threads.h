#pragma once
#include "backend/gl/antialiasing.h"
#include "backend/gl/pipeline_warmup.h"
#include "backend/sdl/window.h"
#include "platform/core/log.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorla::sdl {

// Draws parts of the frame (gl/pipeline_warmup.h) on threads of their own, each with a side
// context, so that a driver that compiles at first draw finds the code in its cache when the
// window's context draws. The threads make their contexts and renderers while the game gets
// ready, then draw the parts queued. Without a side context or a thread the parts are simply
// not drawn ahead: the window's first draw compiles them, as it would have.
class PipelineWarmupThreads {
public:
    // Starts nothing where the warm-up would not pay (gl::warmup_pays); needs the window's
    // context current, and is destroyed on the same thread.
    PipelineWarmupThreads(Window& window, gl::AntiAliasing antialiasing, platform::Log& log, int threads = 2);
    // Parts still queued are dropped; a part being drawn is finished first.
    ~PipelineWarmupThreads();
    PipelineWarmupThreads(const PipelineWarmupThreads&) = delete;
    PipelineWarmupThreads& operator=(const PipelineWarmupThreads&) = delete;

    void draw(const std::vector<gl::WarmupPart>& parts);
    // Blocks until every part queued so far is drawn (or no thread is left to draw it);
    // the milliseconds it waited.
    double wait();
    // Whether threads were started to draw parts (the warm-up pays, and they could be had).
    bool started() const;
    // The parts not queued yet.
    std::vector<gl::WarmupPart> parts_left() const;

private:
    struct Worker {
        std::unique_ptr<SideContext> context;
        std::thread thread;
    };
    void run(SideContext& context, gl::AntiAliasing antialiasing);
    void report(const std::string& line);

    platform::Log& log_;
    std::vector<Worker> workers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<gl::WarmupPart> queue_;
    std::vector<gl::WarmupPart> queued_; // every part ever queued
    std::vector<std::string> errors_;    // the threads' reasons, logged on the owner's thread
    int drawing_ = 0;
    int alive_ = 0;
    bool closing_ = false;
};

} // namespace vorla::sdl
