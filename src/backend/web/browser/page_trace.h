#pragma once
#include "platform/core/trace.h"

#include <functional>
#include <memory>

namespace vorla::web {

// The headless runner's trace, in the page: each event as one console line
// "vorla-trace {...}" with "t" (game seconds) and "ev", for testers who open the game with
// "?trace" in its address. Without it, nothing is recorded.
std::unique_ptr<platform::Trace> make_page_trace(std::function<double()> game_seconds);

// True when the page's address asks for the trace ("?trace").
bool page_trace_wanted();

} // namespace vorla::web
