// The top of the leaderboard as three columns, and the player's rank.
#include "game/ui/uimanager.h"

#include <string>

namespace vorla::game {

void uimanager::updateleaderboard(const std::vector<std::string>& leaderboard) {
    std::string positions, names, scores;
    for (std::size_t i = 0; i < leaderboard.size(); ++i) {
        const std::string& entry = leaderboard[i];
        // The score never holds a comma and a name may: split at the last one.
        const auto comma = entry.rfind(',');
        const std::string name = comma == std::string::npos ? entry : entry.substr(0, comma);
        const std::string score = comma == std::string::npos ? std::string{} : entry.substr(comma + 1);
        const bool last = i + 1 == leaderboard.size();
        positions += std::to_string(i + 1) + (last ? "." : ".\n");
        names += name + (last ? "" : "\n");
        scores += score + (last ? "" : "\n");
    }
    leaderboardpositiontext->text = positions;
    leaderboardnametext->text = names;
    leaderboardscoretext->text = scores;
}

void uimanager::updateuserrank(const std::string& rankvalue) { highscorerank->text = rankvalue + "."; }

} // namespace vorla::game
