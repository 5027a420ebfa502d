#pragma once
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/trigger_shape.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable values in failure messages.
namespace glm {
inline void PrintTo(const vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const quat& q, std::ostream* os) {
    *os << "quat(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}
} // namespace glm

namespace vorla::test {
using namespace vorla::engine;
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace vorla::test

namespace vorla::test {
using namespace vorla::engine;

// What happened, in order, as short lines.
using Journal = std::vector<std::string>;

inline constexpr double frame_60 = 1.0 / 60;

// Whole frames as a backend runs them: frame(), render (nothing here), end_of_frame().
inline void run_frames(Scene& scene, int count, double dt = frame_60) {
    for (int i = 0; i < count; ++i) {
        scene.frame(dt);
        scene.end_of_frame();
    }
}

// A component that writes every callback it gets into a journal as "<label> <callback>",
// its own freeing included. Hooks let a test act from inside a callback.
class Probe : public Component {
public:
    Probe(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
    ~Probe() override { note("free"); }

    std::function<void()> on_create_hook;
    std::function<void()> on_update_hook;
    std::function<void(TriggerShape&)> on_enter_hook;
    int enters = 0;

protected:
    void on_create() override {
        note("create");
        if (on_create_hook) on_create_hook();
    }
    void on_first_frame() override { note("first frame"); }
    void on_update() override {
        note("update");
        if (on_update_hook) on_update_hook();
    }
    void on_fixed_update() override { note("fixed"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_trigger_enter(TriggerShape& other) override {
        ++enters;
        note("enter " + other.object().name());
        if (on_enter_hook) on_enter_hook(other);
    }

private:
    void note(const std::string& what) { journal_.push_back(label_ + " " + what); }

    Journal& journal_;
    std::string label_;
};

// The journal lines that begin with `prefix`.
inline Journal lines_of(const Journal& journal, const std::string& prefix) {
    Journal out;
    for (const auto& line : journal)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

} // namespace vorla::test
