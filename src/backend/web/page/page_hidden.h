#pragma once
#include <functional>

namespace vorla::web {

// Calls `hidden` on the main thread each time the page stops being visible (tab switched,
// phone locked, app switched, page closing): the last moment a phone surely runs our code,
// so what must not be lost is written or sent then.
class PageHiddenListener {
public:
    explicit PageHiddenListener(std::function<void()> hidden);
    ~PageHiddenListener();
    PageHiddenListener(const PageHiddenListener&) = delete;
    PageHiddenListener& operator=(const PageHiddenListener&) = delete;

private:
    static void call(PageHiddenListener* self);

    std::function<void()> hidden_;
    int id_ = 0;
};

} // namespace vorla::web
