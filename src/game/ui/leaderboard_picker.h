#pragma once
#include "engine/ui.h"
#include "game/services/lifetime_guard.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorla::game {

class leaderboard_pager;

// Picks a leaderboard line to watch, where the game can show a record's game. It lies over
// the lines of the card: a touch on a line whose record has a replay chooses it once the
// replay is here (the line lights up and the watch button shows), and the watch button plays
// it. Every other touch is the touch surface's, as on a menu without it: one on no line, on a
// line whose record has no replay (the board's list says so, or a read found none), and any
// touch while a line is chosen or its replay is on its way, which also lets the choice go.
class leaderboard_picker : public engine::Widget, public engine::PointerHandler {
public:
    leaderboard_pager* pager = nullptr;
    // Where the touches that choose nothing go.
    engine::PointerHandler* surface = nullptr;
    // Lit behind the chosen line; shown only while one is.
    engine::Image* highlight = nullptr;
    engine::GameObject* watchbutton = nullptr;
    // Shows a record's game from its replay.
    std::function<void(const std::string& replay)> watchreplay;

    void on_pointer_down() override;
    void on_drag(engine::Vec2 delta) override;

    // Line `line` of the page on show, chosen with its record's replay.
    void choose(int line, std::string replay);
    void letgo();
    // The watch button's action: the chosen record's game.
    void watch();
    // The chosen line of the page on show; -1: none.
    int chosen() const { return chosen_; }
    // Line `line` of the page on show, on the canvas.
    engine::Rect line_rect(int line) const;

protected:
    void on_update() override;
    void on_disable() override { letgo(); }

private:
    int line_at(engine::Vec2 point) const;
    int row_of(int line) const;
    // The record id on board row `row`, or empty when it has none or is known to have no replay.
    std::string record_at(int row) const;
    void ask(int line);

    int chosen_ = -1;
    int chosenrow_ = -1;
    std::string chosenid_;
    std::string replay_;
    std::uint64_t asked_ = 0; // the replay read on its way; 0: none
    std::uint64_t asks_ = 0;
    bool passing_ = false; // the touch went to the surface, and so do its drags
    // The board's record ids as last drawn, whether the list says each has a replay, and the
    // records a read found without one.
    std::vector<std::string> seenids_;
    std::vector<std::optional<bool>> seenreplays_;
    std::vector<std::string> without_;
    LifetimeGuard guard_;
};

} // namespace vorla::game
