#pragma once
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/scene.h"

#include <string>

namespace vorla::engine {

struct Material {
    Color color{1, 1, 1, 1};
};

// Meshes the renderer knows by name.
enum class Mesh { Tile, Ball, Spikes, Arrow, Ring, Cube };

// Draws a mesh with a material. It uses its own material unless another is assigned
// (several renderers may then share one).
class MeshRenderer : public Component {
public:
    Mesh mesh = Mesh::Cube;
    Material own_material;
    Material* material = &own_material;
    // The mesh's size before the object's scale.
    Vec3 size{1};
    Vec3 offset{0};
};

// The scene's view: a perspective camera at its object's transform.
class Camera : public Component {
public:
    float field_of_view = 60; // degrees, vertical
    float near_plane = 0.3f;
    float far_plane = 400;
    // On a screen narrower than this aspect (width / height; 0: none) the vertical field
    // widens so the view keeps the width it has at this aspect: a tall phone sees the whole
    // track across, with more of the ground below it.
    float fit_aspect = 0;
    // Meshes nearer than this (0: none) fade out in a fine dither, gone at 0.6 of it: what
    // passes close by the camera (a tile dropping in past it) never fills the view.
    float near_fade = 0;
};

// A ribbon of fading points behind its moving object while it is active.
class TrailEffect : public Component {
public:
    Color color{1, 1, 1, 0.6f};
    float width = 1.2f;
    float lifetime = 0.35f;
    // Drops the points so far: after a teleport the ribbon starts where the object now is,
    // with no streak back to where it was.
    void restart() { ++restarts_; }
    unsigned restarts() const { return restarts_; }

private:
    unsigned restarts_ = 0;
};

// A short burst of sparks where the object stands, shown each time it is activated; it
// hides itself again when the burst is over.
class BurstEffect : public Component {
public:
    Color color{1, 1, 1, 1};
    float duration = 0.45f;
    float radius = 3;
    // A flash and a ring spreading to this radius on the top of the object's parent (the
    // tile landed on); 0 for sparks alone.
    float ring_radius = 0;
    Color ring_color{1, 1, 1, 1};
    double started = -1; // scene time of the last activation
protected:
    void on_enable() override { started = scene().time(); }
    void on_update() override {
        if (scene().time() - started >= duration) object().set_active(false);
    }
};

} // namespace vorla::engine
