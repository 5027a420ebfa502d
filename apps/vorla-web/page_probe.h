#pragma once

namespace vorla::web {

// With "?trace" in the address, the page can ask the running game what the player sees:
// Module.vorlaProbe() returns {"ball_x", "score", "gameactive", "failreason", "best",
// "name", "rank"} as JSON text, for testers and the browser tests. Without it, "{}".
void install_page_probe(bool enabled);

} // namespace vorla::web
