/*
 * Turns a line count, a page number and a state into what the card draws. A changed count, a
 * picked page and a new state all end in refresh(), which clamps the page and then rewrites
 * columns, notes and tabs together.
 */
#include "game/ui/leaderboard_pager.h"

#include "engine/game_object.h"

#include <algorithm>

namespace vorla::game {

int line_count(const std::string& text) {
    if (text.empty()) return 0;
    return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

// An empty board still counts as one page, which keeps the upper bound of the clamp in refresh()
// at 0 or more.
int leaderboard_pager::pages() const {
    if (lines_per_page <= 0 || lines_ <= 0) return 1;
    // Rounds up: 31 lines at 15 a page give (31 + 14) / 15 = 3 pages.
    return (lines_ + lines_per_page - 1) / lines_per_page;
}

void leaderboard_pager::showpage(int page) {
    page_ = page;
    refresh();
}

void leaderboard_pager::showstate(boardstate state) {
    state_ = state;
    refresh();
}

// The columns change whenever a fetch completes; a shorter list never leaves an empty page.
void leaderboard_pager::on_update() {
    // Only the first column is counted, so the others must hold the same number of lines.
    const int lines = columns[0] ? line_count(columns[0]->text) : 0;
    if (lines != lines_) {
        lines_ = lines;
        refresh();
    }
}

void leaderboard_pager::refresh() {
    page_ = std::clamp(page_, 0, pages() - 1);
    for (engine::Text* column : columns) {
        if (!column) continue;
        column->first_line = page_ * lines_per_page;
        column->max_lines = lines_per_page;
    }
    const auto state = static_cast<std::size_t>(state_);
    const bool current = state_ == boardstate::current;
    for (engine::Text* column : columns)
        if (column) column->color.a = current ? 1 : stalealpha;
    if (emptynote) {
        emptynote->text = emptytexts[state];
        emptynote->object().set_active(lines_ == 0);
    }
    if (statenote) {
        statenote->text = statetexts[state];
        statenote->object().set_active(lines_ > 0 && !current);
    }
    const bool paged = pages() > 1;
    for (std::size_t k = 0; k < tabs.size(); ++k) {
        if (tabs[k]) tabs[k]->set_active(paged && int(k) < pages());
        // With 20 lines at 15 a page, tab 1 reads "16-20": the last position stops at the line
        // count.
        const int first = int(k) * lines_per_page + 1;
        const int last = std::min(lines_, first + lines_per_page - 1);
        if (tablabels[k]) tablabels[k]->text = std::to_string(first) + "-" + std::to_string(last);
        if (tabbacks[k]) tabbacks[k]->color = int(k) == page_ ? chosen : unchosen;
    }
}

} // namespace vorla::game
