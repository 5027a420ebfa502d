#pragma once
#include "server/http_daemon.h"

#include <string>
#include <string_view>

namespace vorla::server {

// The headers every web file carries: no type sniffing, no referrer sent on, a window of its
// own (no opener from another site), and the base policy below.
HeaderList page_headers();

// The Content-Security-Policy of a page: scripts, styles, images, sound, workers and requests
// from the page's own origin only, WebAssembly compiled, no plugins, no <base> or forms, and no
// framing by any page. The page's own inline scripts, styles and event handlers are allowed
// by their SHA-256, read from `html` (empty: a file that is not a page).
std::string content_security_policy(std::string_view html);

} // namespace vorla::server
