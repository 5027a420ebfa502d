#pragma once
#include "engine/component.h"
#include "engine/routine.h"

namespace vorla::engine {

class GameObject;

// A short clip on a part of an object: play() squashes `target` along y and lets it
// spring back (a tile that gives under the ball).
class Animation : public Component {
public:
    GameObject* target = nullptr;
    float squash = 0.6f; // y scale at the deepest point
    float duration = 0.3f;
    void play();

private:
    Routine clip();
};

} // namespace vorla::engine
