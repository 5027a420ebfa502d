#pragma once
// The one place that names the coroutine header, so a toolchain that keeps it elsewhere
// (or under std::experimental) needs a change here only.
#include <coroutine>

namespace vorla::engine {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace vorla::engine
