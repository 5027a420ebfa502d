#pragma once
#include <vector>

namespace vorla::gl {

// The share of the screen's resolution the 3D view is drawn at, following the time between
// frames: lowered when frames run long, raised again when they keep coming on time. Phones'
// GPUs are bound by the pixels they fill, and the page cannot time the GPU itself, so the
// frame interval is the measure; "room" is only known by trying, so a raise that makes
// frames late again waits twice as long before the next try.
class ResolutionGovernor {
public:
    struct Limits {
        double lowest = 0.5;
        double highest = 1.0;
        double frame_ms = 1000.0 / 60; // the frame time to hold
        int window = 30;               // frames judged together (their median)
    };

    ResolutionGovernor() : ResolutionGovernor(Limits{}) {}
    explicit ResolutionGovernor(Limits limits);

    // One frame's interval in milliseconds; the scale for the frames after it.
    double frame(double interval_ms);
    double scale() const { return scale_; }

    // A long interval is a page that was hidden or a one-off hitch, not a frame rate.
    static constexpr double ignored_ms = 250;
    static constexpr double lower_by = 0.85, raise_by = 1.12;
    static constexpr int first_patience = 2, most_patience = 16; // on-time windows before a raise

private:
    void judge(double median_ms);

    Limits limits_;
    double scale_;
    std::vector<double> intervals_;
    int on_time_ = 0;
    int patience_ = first_patience;
    bool just_raised_ = false;
};

} // namespace vorla::gl
