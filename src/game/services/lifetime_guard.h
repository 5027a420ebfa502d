#pragma once
#include <memory>
#include <utility>

namespace vorla::game {

// Completions from the services may arrive after the component that asked for them has
// gone. A component keeps one guard and hands out callbacks wrapped by it: once the guard
// is destroyed they do nothing.
class LifetimeGuard {
public:
    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard&) = delete; // a copy would keep the first owner's callbacks alive
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    template <typename Handler>
    auto wrap(Handler handler) const {
        return [alive = std::weak_ptr<const bool>(alive_), handler = std::move(handler)](auto&&... args) {
            if (!alive.expired()) handler(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

} // namespace vorla::game
