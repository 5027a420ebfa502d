#pragma once
#include <glm/vec2.hpp>

namespace vorla::web {

// With "?trace" in the address, the page can ask the running game what the player sees:
// Module.vorlaProbe() returns {"ball_x", "score", "gameactive", "failreason", "best",
// "name", "rank"} as JSON text, for testers and the browser tests. Without it, "{}".
void install_page_probe(bool enabled);

// Notes how long one frame's work took (events, logic, drawing), in milliseconds; frames
// of a game in play are kept for Module.vorlaFrames(), which returns them as a JSON list
// and starts a new one (for the figures bench).
void note_frame(double milliseconds);

// The resolution of the last frame, for Module.vorlaResolution() (testers, the browser tests
// and the figures bench): {"ratio": canvas pixels per CSS pixel, "scale": the 3D view's share
// of them, "canvas": [w, h], "view": [w, h]}.
void note_resolution(double ratio, double scale, glm::ivec2 canvas, glm::ivec2 view);

} // namespace vorla::web
