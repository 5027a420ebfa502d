#include "backend/gl/resolution_governor.h"

#include <algorithm>

namespace vorla::gl {

ResolutionGovernor::ResolutionGovernor(Limits limits) : limits_(limits), scale_(limits.highest) {
    intervals_.reserve(static_cast<std::size_t>(limits_.window));
}

double ResolutionGovernor::frame(double interval_ms) {
    if (interval_ms <= 0 || interval_ms > ignored_ms) return scale_;
    intervals_.push_back(interval_ms);
    if (static_cast<int>(intervals_.size()) < limits_.window) return scale_;
    auto middle = intervals_.begin() + static_cast<std::ptrdiff_t>(intervals_.size() / 2);
    std::nth_element(intervals_.begin(), middle, intervals_.end());
    const double median = *middle;
    intervals_.clear();
    judge(median);
    return scale_;
}

// Late: a median past a fifth over the frame time (a missed display refresh shows as about
// twice it). On time: within a tenth of it, or faster.
void ResolutionGovernor::judge(double median_ms) {
    if (median_ms > limits_.frame_ms * 1.2) {
        if (just_raised_) patience_ = std::min(patience_ * 2, most_patience);
        just_raised_ = false;
        on_time_ = 0;
        scale_ = std::max(limits_.lowest, scale_ * lower_by);
        return;
    }
    just_raised_ = false;
    if (median_ms > limits_.frame_ms * 1.1 || scale_ >= limits_.highest) {
        on_time_ = 0;
        return;
    }
    if (++on_time_ < patience_) return;
    on_time_ = 0;
    just_raised_ = true;
    scale_ = std::min(limits_.highest, scale_ * raise_by);
}

} // namespace vorla::gl
