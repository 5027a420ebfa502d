#pragma once
#include "engine/scene.h"
#include "game/context.h"
#include "game/track/platformdata.h"

#include <array>
#include <vector>

namespace vorla::game {

// The track: rows of three tiles built ahead of the ball and removed behind it, the
// weighted choice of tile kinds, and temporary resizing of every tile.
class mapgenerator : public GameComponent {
public:
    explicit mapgenerator(Context& context) : GameComponent(context) {}

    float platformdistance = 1000;
    int platformcount = 25;
    int currentplatformid = 0;
    std::vector<platformobjectsdata> normalplatformobjects;
    std::vector<platformobjectsdata> allplatformobjects;
    std::vector<engine::ObjectTemplate> platformobjects;
    engine::ObjectTemplate sideobject;
    std::vector<platformdata> platforms;
    engine::Vec3 platformsize{1, 1, 1};

    // Building and recycling rows.
    void addplatformsroutine(int value);
    void addplatforms(int value) { addplatformsroutine(value); }
    void addstartplatforms() { addplatformsroutine(platformcount); }
    void processnextplatforms(int value);
    void destroyallplatforms();

    // Kind selection.
    void setstartchances();
    void resetchances();

    // Size effects.
    void biggerplatforms(float duration);
    void smallerplatforms(float duration);

    // The score level the draws use: the larger of the stored best and the current score,
    // in steps of 130. Public for the balance report, which counts landings by it.
    int currentscorelevel() const;

protected:
    void on_first_frame() override { setstartchances(); }

private:
    friend class mapgenerator_probe; // tests reach the draws through it
    void destroyplatforms();
    void destroyrow(platformdata& row);

    int draw(std::vector<platformobjectsdata>& table);
    int processnormalplatformobjectid() { return draw(normalplatformobjects); }
    int processallplatformobjectid() { return draw(allplatformobjects); }
    std::array<int, 3> generatestartplatformids() const;
    std::array<int, 3> generateplatformids();
    void drift();

    void normalizeplatforms();
    void changeplatformsize();
    engine::Routine biggerplatformsroutine(float duration);
    engine::Routine smallerplatformsroutine(float duration);
    engine::Routine resizeroutine(float duration);
};

} // namespace vorla::game
