#pragma once
#include <functional>

namespace vorla::platform {

// The social SDK, used only to record that the app was activated. Main thread only.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    // Starts initialisation; on_done runs once, on the main thread, after this call has
    // returned, whether or not initialisation succeeded.
    virtual void initialise(std::function<void()> on_done) = 0;

    // True once an initialisation has succeeded and its on_done has been reached.
    virtual bool is_initialised() const = 0;

    virtual void activate_app() = 0;
};

} // namespace vorla::platform
