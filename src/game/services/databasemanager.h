#pragma once
#include "game/context.h"
#include "game/services/lifetime_guard.h"
#include "platform/database/database_client.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::game {

// The online leaderboard: a permanent player id per install, the player's name and best
// score (stored negated, so ascending order lists the best first), the top 40 and the
// player's rank, handed to the screens. Without a database client it only records the calls.
class databasemanager : public GameComponent, public SingleInstance<databasemanager> {
public:
    explicit databasemanager(Context& context) : GameComponent(context) {}
    ~databasemanager() override { withdraw(this); }

    vorla::platform::database::DatabaseClient* database = nullptr;
    std::optional<vorla::platform::database::DatabaseReference> root;

    // Writes "Name" and "Score" of the player's record; a successful write refreshes both lists.
    void savedata();
    // The top 40, best first, to the leaderboard display.
    void getleaderboard();
    // The player's record, whose "Rank" goes to the rank display.
    void getuserdata();
    void getdata();
    // The replay of the record on leaderboard line `row` (0 the best), to the watch screen.
    // Nothing happens without a client, a watch screen or such a line.
    void watchreplay(std::size_t row);

    // The record ids of the leaderboard lines on show, best first.
    std::vector<std::string> leaderboardids;

protected:
    void on_create() override { publish_if_empty(this); }
    void on_first_frame() override;

private:
    void initializedatabase();
    void setuserid();
    void setuserrank(const vorla::platform::database::Snapshot& userdetails);
    void processleaderboard(const vorla::platform::database::Snapshot& leaderboarddetails);
    void note(const char* call) const;
    LifetimeGuard guard_; // last: completions stop before the members they use go
};

} // namespace vorla::game
