#pragma once

namespace vorla::engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
};

// The tweens' ease when none is given.
inline constexpr Ease default_ease = Ease::OutQuad;

// Robert Penner's easing curves: t in 0..1 to progress (0 at 0, 1 at 1; back overshoots).
float evaluate(Ease ease, float t);

} // namespace vorla::engine
