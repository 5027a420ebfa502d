/*
 * Draws queued parts on worker threads, each with its own GL context, so that the driver has
 * compiled their code before the window needs it. The constructor opens the contexts on the
 * caller's thread and starts run() on each; draw() queues parts, wait() blocks until they are
 * done, and the destructor joins the threads. The queue, the counts and the errors are shared
 * under mutex_. changed_ signals both ways: new work or closing to the threads, a finished part or
 * an ended thread to wait().
 */
#include "backend/sdl/pipeline_warmup_threads.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace vorla::sdl {

PipelineWarmupThreads::PipelineWarmupThreads(Window& window, gl::AntiAliasing antialiasing, platform::Log& log,
                                             int threads)
    : log_(log) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* cache_disabled = std::getenv("MESA_SHADER_CACHE_DISABLE");
    if (!gl::warmup_pays(renderer ? renderer : "",
                         cache_disabled ? std::optional<std::string>(cache_disabled) : std::nullopt))
        return;
    workers_.reserve(std::size_t(threads));
    for (int i = 0; i < threads; ++i) {
        std::string error;
        auto context = window.open_side_context(error);
        if (!context) {
            report("no side context (" + error + ")");
            break;
        }
        Worker& worker = workers_.emplace_back();
        worker.context = std::move(context);
        // Counted before the thread starts, because run() takes itself off alive_ when it ends. If
        // no thread can be had the count is taken back, and the worker stays in the list with a
        // thread that is not joinable.
        try {
            {
                const std::lock_guard lock(mutex_);
                ++alive_;
            }
            worker.thread = std::thread(&PipelineWarmupThreads::run, this, std::ref(*worker.context), antialiasing);
        } catch (const std::system_error& e) {
            {
                const std::lock_guard lock(mutex_);
                --alive_;
            }
            report(std::string("no thread (") + e.what() + ")");
            break;
        }
    }
}

PipelineWarmupThreads::~PipelineWarmupThreads() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    for (Worker& worker : workers_)
        if (worker.thread.joinable()) worker.thread.join();
    workers_.clear(); // the contexts go on this thread, released by theirs
}

void PipelineWarmupThreads::run(SideContext& context, gl::AntiAliasing antialiasing) {
    std::unique_ptr<gl::PipelineWarmer> warmer;
    std::string error;
    // Each part is drawn as a renderer's first frame, as the window's first frame is: the
    // next part's renderer is made as soon as one is drawn, before it is asked for.
    auto make_warmer = [&] {
        warmer.reset(); // its GL objects go first
        warmer = std::make_unique<gl::PipelineWarmer>(antialiasing);
        // A renderer that fails here fails the window's too, which says why.
        if (!warmer->ok()) error = warmer->error();
    };
    if (context.make_current()) make_warmer();
    else error = "a side context could not be made current";
    std::unique_lock lock(mutex_);
    while (error.empty()) {
        changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (closing_) break;
        const gl::WarmupPart part = queue_.front();
        queue_.pop_front();
        // Raised under the same lock as the pop, so wait() cannot find the queue empty while this
        // part is still undrawn.
        ++drawing_;
        lock.unlock();
        warmer->draw(part, context.size());
        lock.lock();
        --drawing_;
        // Told before the next renderer is made, so wait() need not sit through that work.
        changed_.notify_all();
        lock.unlock();
        make_warmer();
        lock.lock();
    }
    if (!error.empty()) errors_.push_back(error);
    --alive_;
    lock.unlock();
    changed_.notify_all();
    // The renderer's GL objects must go while this thread still has the context current, so this
    // comes before release().
    warmer.reset();
    context.release();
}

// A part is queued once in this object's life: asking for the same part twice draws it once. With
// no live thread it is only marked as queued, so wait() has nothing to wait for and parts_left()
// no longer lists it.
void PipelineWarmupThreads::draw(const std::vector<gl::WarmupPart>& parts) {
    {
        const std::lock_guard lock(mutex_);
        for (gl::WarmupPart part : parts) {
            if (std::find(queued_.begin(), queued_.end(), part) != queued_.end()) continue;
            queued_.push_back(part);
            if (alive_ > 0) queue_.push_back(part);
        }
    }
    changed_.notify_all();
}

double PipelineWarmupThreads::wait() {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> errors;
    {
        std::unique_lock lock(mutex_);
        // A driver that hangs on a side context holds the first frame no longer than this.
        const bool done = changed_.wait_for(lock, std::chrono::seconds(2),
                                            [this] { return alive_ == 0 || (queue_.empty() && drawing_ == 0); });
        if (!done) errors_.push_back("not done after 2 s, not waited for");
        // Parts left behind by the last thread to end will not be drawn, so they are dropped.
        if (alive_ == 0) queue_.clear();
        // Swapped out so that each error is logged once, and after the lock is released.
        errors.swap(errors_);
    }
    for (const std::string& e : errors) report(e);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool PipelineWarmupThreads::started() const {
    // A thread that ended early with an error stays joinable until the destructor joins it, so it
    // still counts as started.
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.thread.joinable(); });
}

std::vector<gl::WarmupPart> PipelineWarmupThreads::parts_left() const {
    const std::lock_guard lock(mutex_);
    std::vector<gl::WarmupPart> left;
    for (gl::WarmupPart part : gl::all_warmup_parts)
        if (std::find(queued_.begin(), queued_.end(), part) == queued_.end()) left.push_back(part);
    return left;
}

void PipelineWarmupThreads::report(const std::string& line) {
    log_.write("Drawing's warm-up: " + line + "; what it would have drawn is compiled at first use");
}

} // namespace vorla::sdl
