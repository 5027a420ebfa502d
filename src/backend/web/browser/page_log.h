#pragma once
#include "platform/core/log.h"

#include <memory>

namespace vorla::web {

// The platform's log in the page: each line on the browser console as an ordinary message
// (standard error would make every progress line a console error).
std::unique_ptr<platform::Log> make_page_log();

} // namespace vorla::web
