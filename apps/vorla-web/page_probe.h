#pragma once

namespace vorla::web {

// With "?trace" in the address, the page can ask the running game what the player sees:
// Module.vorlaProbe() returns {"ball_x", "score", "gameactive", "failreason", "best",
// "name", "rank"} as JSON text, for testers and the browser tests. Without it, "{}".
void install_page_probe(bool enabled);

// Notes how long one frame's work took (events, logic, drawing), in milliseconds; frames
// of a game in play are kept for Module.vorlaFrames(), which returns them as a JSON list
// and starts a new one (for the figures bench).
void note_frame(double milliseconds);

} // namespace vorla::web
