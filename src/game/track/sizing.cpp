// Every tile grows or shrinks for a while after a "Large" or "Small" landing.
#include "game/track/mapgenerator.h"

#include "engine/tween.h"

namespace vorla::game {

// Reaches only the rows standing in platforms at the time of the call, easing each tile from its
// present scale over 0.2 seconds.
void mapgenerator::changeplatformsize() {
    for (const platformdata& row : platforms)
        for (engine::GameObject* tile : row.subplatforms) engine::tween::scale(scene().tweens(), *tile, platformsize, 0.2f);
}

// Only width and depth change; height stays 1. Both effects are stopped first, because an older
// one still waiting would set the size back to 1 before this duration ends.
void mapgenerator::biggerplatforms(float duration) {
    platformsize = {1.3f, 1, 1.3f};
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    start("biggerplatformsroutine", biggerplatformsroutine(duration));
}

void mapgenerator::smallerplatforms(float duration) {
    platformsize = {0.8f, 1, 0.8f};
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    start("smallerplatformsroutine", smallerplatformsroutine(duration));
}

// The routines are stopped before the size is restored, so a pending effect cannot resize the
// tiles afterwards.
void mapgenerator::normalizeplatforms() {
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    platformsize = {1, 1, 1};
    changeplatformsize();
}

engine::Routine mapgenerator::biggerplatformsroutine(float duration) { return resizeroutine(duration); }

engine::Routine mapgenerator::smallerplatformsroutine(float duration) { return resizeroutine(duration); }

// Both effects: resize now, wait, then back to full size.
engine::Routine mapgenerator::resizeroutine(float duration) {
    changeplatformsize();
    co_await engine::wait_seconds(duration);
    // A stopped routine does not get here, which is why normalizeplatforms restores the size
    // itself.
    platformsize = {1, 1, 1};
    changeplatformsize();
}

} // namespace vorla::game
