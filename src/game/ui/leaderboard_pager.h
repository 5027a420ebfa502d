#pragma once
#include "engine/component.h"
#include "engine/ui.h"

#include <array>
#include <string>

namespace vorla::game {

// What the board on the card is: the current one, or the last one the device saw (or none)
// while the current one is on its way or cannot be had.
enum class boardstate { current, loading, offline, unavailable };

// Pages the leaderboard's three columns when they hold more lines than the card shows at
// a legible size: every column shows the same page, and the tabs (shown only when there is
// more than one page) pick it. Says what the board is when it is not the current one.
class leaderboard_pager : public engine::Component {
public:
    std::array<engine::Text*, 3> columns{};
    int lines_per_page = 15;
    // Tab k shows page k; its label names the positions on it, its back lights up when chosen.
    std::array<engine::GameObject*, 3> tabs{};
    std::array<engine::Text*, 3> tablabels{};
    std::array<engine::Image*, 3> tabbacks{};
    engine::Color chosen{1, 1, 1, 1};
    engine::Color unchosen{1, 1, 1, 0};
    // Shown instead of the columns while there is no board to show, saying why.
    engine::Text* emptynote = nullptr;
    // Shown beside a board that is not the current one, saying why.
    engine::Text* statenote = nullptr;
    // The columns' alpha while the board is not the current one.
    float stalealpha = 0.45f;
    // By state (in the order of `boardstate`): the empty card's note, and the kept board's.
    std::array<std::string, 4> emptytexts{"NO SCORES YET", "LOADING SCORES...", "OFFLINE", "CAN'T LOAD SCORES"};
    std::array<std::string, 4> statetexts{"", "LOADING - SCORES AS LAST SEEN", "OFFLINE - SCORES AS LAST SEEN",
                                          "CAN'T LOAD SCORES - AS LAST SEEN"};

    void showpage(int page);
    int page() const { return page_; }
    // The lines on the board, over all pages.
    int lines() const { return lines_; }
    int pages() const;
    void showstate(boardstate state);
    boardstate state() const { return state_; }

protected:
    void on_first_frame() override { refresh(); }
    void on_update() override;

private:
    void refresh();
    int lines_ = 0;
    int page_ = 0;
    boardstate state_ = boardstate::current;
};

// Lines in a text: one more than its line breaks, none when it is empty.
int line_count(const std::string& text);

} // namespace vorla::game
