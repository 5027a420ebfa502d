#pragma once
// The one place that names the coroutine header, so a toolchain that keeps it elsewhere
// (or under std::experimental) needs a change here only. The web build's libc++ has only
// <experimental/coroutine>; its names are brought into std for the code that spells them so
// (names only, declaring nothing new: what the standard's <coroutine> will declare there).
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std { // NOLINT(cert-dcl58-cpp): the names above, for libc++ 13 alone
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif

namespace vorla::engine {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace vorla::engine
