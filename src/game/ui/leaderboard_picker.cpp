/*
 * Turns a touch on a board line into a replay to watch. The touch starts a read, and its answer
 * makes the choice only if the question still stands. The choice is held as line, row and record
 * id, and on_update() drops it once these disagree with the page or board on show.
 */
#include "game/ui/leaderboard_picker.h"

#include "engine/game_object.h"
#include "game/services/databasemanager.h"
#include "game/ui/leaderboard_pager.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorla::game {

void leaderboard_picker::on_pointer_down() {
    const int line = line_at(object().scene().pointer_down_point());
    // The line test must come before record_at(): on the second page of 15 lines, row_of(-1) is
    // 14, a real row of the first page.
    passing_ = chosen_ >= 0 || asked_ != 0 || line < 0 || record_at(row_of(line)).empty();
    if (!passing_) {
        ask(line);
        return;
    }
    // Also voids a read on its way, since letgo() sets asked_ to 0.
    letgo();
    if (surface) surface->on_pointer_down();
}

void leaderboard_picker::on_drag(engine::Vec2 delta) {
    if (passing_ && surface) surface->on_drag(delta);
}

void leaderboard_picker::ask(int line) {
    const int row = row_of(line);
    // Numbers start at 1, so 0 can mean that no read is pending, and an answer to an older
    // question never matches a newer one.
    const std::uint64_t ask = asked_ = ++asks_;
    databasemanager::ins()->readreplay(
        static_cast<std::size_t>(row),
        guard_.wrap([this, ask, line, row, id = record_at(row)](const std::optional<std::string>& replay) {
            // A later touch, or a change of page or board, has voided the question.
            if (ask != asked_) return;
            // Cleared before the checks below, so that after a failed read the line can be asked
            // about again.
            asked_ = 0;
            // A read that failed may pass next time; a record with no replay stays without one.
            if (!replay || row_of(line) != row || record_at(row) != id) return;
            if (replay->empty()) without_.push_back(id);
            else choose(line, *replay);
        }));
}

void leaderboard_picker::choose(int line, std::string replay) {
    chosen_ = line;
    chosenrow_ = row_of(line);
    chosenid_ = record_at(chosenrow_);
    replay_ = std::move(replay);
    if (highlight) {
        // In the parent's units, as the picker's own offset is.
        const float line_height = size.y / float(pager->lines_per_page);
        highlight->offset = {offset.x, offset.y - size.y / 2 + line_height * (float(line) + 0.5f)};
        highlight->object().set_active(true);
    }
    if (watchbutton) watchbutton->set_active(true);
}

void leaderboard_picker::letgo() {
    chosen_ = chosenrow_ = -1;
    chosenid_.clear();
    replay_.clear();
    asked_ = 0;
    if (highlight) highlight->object().set_active(false);
    if (watchbutton) watchbutton->set_active(false);
}

void leaderboard_picker::watch() {
    if (replay_.empty() || !watchreplay) return;
    // Moved out first because letgo() clears replay_.
    const std::string replay = std::move(replay_);
    letgo();
    watchreplay(replay);
}

engine::Rect leaderboard_picker::line_rect(int line) const {
    const engine::Rect r = engine::layout_rect(*this);
    const float height = r.size.y / float(pager->lines_per_page);
    return {{r.min.x, r.min.y + height * float(line)}, {r.size.x, height}};
}

// The board as drawn: a new one, or another page, lets the choice go; and its records known to
// have no replay may have one with a new score.
void leaderboard_picker::on_update() {
    if (const databasemanager* db = databasemanager::ins();
        db && (db->leaderboardids != seenids_ || db->leaderboardreplays != seenreplays_)) {
        // The copies are renewed before the check on the choice below, because record_at() reads
        // them and not the database.
        seenids_ = db->leaderboardids;
        seenreplays_ = db->leaderboardreplays;
        without_.clear();
    }
    if (chosen_ >= 0 && (row_of(chosen_) != chosenrow_ || record_at(chosenrow_) != chosenid_)) letgo();
}

int leaderboard_picker::line_at(engine::Vec2 point) const {
    const engine::Rect r = engine::layout_rect(*this);
    if (!r.contains(point)) return -1;
    const int line = int(std::floor((point.y - r.min.y) / r.size.y * float(pager->lines_per_page)));
    return std::clamp(line, 0, pager->lines_per_page - 1);
}

int leaderboard_picker::row_of(int line) const { return pager->page() * pager->lines_per_page + line; }

std::string leaderboard_picker::record_at(int row) const {
    if (row < 0 || row >= pager->lines() || row >= int(seenids_.size())) return {};
    const std::string& id = seenids_[std::size_t(row)];
    // Only a definite false rules a record out; an unset entry does not equal false, so that
    // record can still be asked about.
    if (std::size_t(row) < seenreplays_.size() && seenreplays_[std::size_t(row)] == false) return {};
    return std::find(without_.begin(), without_.end(), id) == without_.end() ? id : std::string();
}

} // namespace vorla::game
