#pragma once
#include "engine/component.h"
#include "engine/ui.h"

#include <array>
#include <string>

namespace vorla::game {

// Pages the leaderboard's three columns when they hold more lines than the card shows at
// a legible size: every column shows the same page, and the tabs (shown only when there is
// more than one page) pick it.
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
    // Shown instead of the columns while the leaderboard is empty.
    engine::GameObject* emptynote = nullptr;

    void showpage(int page);
    int page() const { return page_; }
    int pages() const;

protected:
    void on_update() override;

private:
    void refresh();
    int lines_ = 0;
    int page_ = 0;
};

// Lines in a text: one more than its line breaks, none when it is empty.
int line_count(const std::string& text);

} // namespace vorla::game
