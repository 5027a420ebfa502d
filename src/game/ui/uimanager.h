#pragma once
#include "engine/ui.h"
#include "game/context.h"
#include "game/ui/leaderboard_pager.h"

#include <array>
#include <string>
#include <vector>

namespace vorla::game {

struct soundimagedata {
    std::array<engine::GameObject*, 2> soundeffectobjects{}; // on, off
    std::array<engine::GameObject*, 2> musicobjects{};       // on, off
};

struct endgamepaneldata {
    engine::GameObject* endgame = nullptr;
    // The order must match the index that endmenuroutine works out from the fail reason.
    std::array<engine::GameObject*, 3> failimages{}; // "Fell", "Spiked", "Time Out"
};

struct boostwarningobjectsdata {
    std::array<engine::Image*, 2> boosterimages{};
    engine::GameObject* boostermeterobject = nullptr;
    // The meter's fill (`uimanager.boostmeter`) takes `meterwarning` while boost runs low
    // and `meternormal` otherwise.
    engine::Color meternormal{1, 1, 1, 1};
    engine::Color meterwarning{1, 0, 0, 1};
};

// The screens: menu and game panels, the countdown, score and boost display with its
// warning look, the end card, the background colour, the player name and the leaderboard.
class uimanager : public GameComponent, public SingleInstance<uimanager> {
public:
    explicit uimanager(Context& context) : GameComponent(context) {}
    // Counterpart of the publishing in on_create.
    ~uimanager() override { withdraw(this); }

    engine::GameObject* startmenu = nullptr;
    engine::GameObject* restartmenu = nullptr;
    engine::Text* countertext = nullptr;
    engine::Image* counterback = nullptr; // the disc under the digit, popping with it

    engine::Text* scoretext = nullptr;
    engine::Image* boostmeter = nullptr;
    engine::GameObject* menupanel = nullptr;
    engine::GameObject* gamepanel = nullptr;
    engine::Text* leaderboardpositiontext = nullptr;
    engine::Text* leaderboardnametext = nullptr;
    engine::Text* leaderboardscoretext = nullptr;
    engine::Text* lastscoretext = nullptr;
    engine::Text* highscoretext = nullptr;
    engine::Text* highscorename = nullptr;
    engine::Text* highscorerank = nullptr;
    leaderboard_pager* leaderboardpager = nullptr;
    soundimagedata sound;
    // Index of the target in groundcolors; it must stay below that list's size, as it is used
    // unchecked.
    int colorid = 0;
    float colorchangespeed = 0.1f;
    // The drift continues from this value, not from the images, and writes it to at most four of
    // them.
    engine::Color currentcolor{1, 1, 1, 1};
    std::vector<engine::Image*> backgrounds;
    std::vector<engine::Color> groundcolors;
    endgamepaneldata endgamepanel;
    boostwarningobjectsdata boostwarningobjects;

    // Screen flow and HUD.
    void opengamepanel();
    void startcountdown();
    void updatescore();
    // Moves the meter only part of the way, so it has to be called repeatedly.
    void updateboost();
    void boostwarner(int value);
    void openmenupanel();
    // Also marks the game inactive and asks AdManager for a video.
    void showrestartmenu();
    void updatelastscore();

    // Background colour.
    void changebackgroundcolor();

    // Player name.
    void changeusername(const std::string& namevalue);

    // Leaderboard.
    void updateleaderboard(const std::vector<std::string>& leaderboard);
    // Shows no rank while the player has no score.
    void updateuserrank(const std::string& rankvalue);
    // Whether the board shown is the current one, and why not.
    void updateleaderboardstate(boardstate state);

protected:
    void on_create() override;
    void on_first_frame() override { updatehighscore(); }
    void on_update() override;

private:
    void updatehighscore();
    void setname();
    void show(engine::GameObject* panel, bool visible, const char* name);
    engine::Routine countdownroutine();
    void popcounter();
    void showcounter(bool shown);
    void tintmeter(bool warning);
    engine::Routine endmenuroutine();
};

} // namespace vorla::game
