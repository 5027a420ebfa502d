#pragma once
#include "game/context.h"
#include "game/services/lifetime_guard.h"
#include "game/ui/leaderboard_pager.h"
#include "platform/database/database_client.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::game {

// The online leaderboard: a permanent player id per install, the player's name and best
// score (stored negated, so ascending order lists the best first), the top 40 and the
// player's rank, handed to the screens. Without a database client it only records the calls.
//
// A save that does not reach the board is not lost: the device remembers, over restarts,
// that the board is behind (with the replay of a best not yet sent), and sends its best and
// name once the board can be reached again: after the next successful read (at the next
// start, after the next game) or when the network comes back. Saves go one at a time, so an
// older one never lands after a newer one; a best the board holds already higher is never
// written lower; and what the board refused is not sent again.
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
    // Reads the replay of the record on leaderboard line `row` (0 the best) and hands it to
    // `done`: an empty text when the record has none, nothing when it cannot be read. Nothing
    // happens without a client or such a line.
    void readreplay(std::size_t row, std::function<void(const std::optional<std::string>& replay)> done);

    // The record ids of the leaderboard lines on show, best first.
    std::vector<std::string> leaderboardids;
    // Whether each line's record has a replay to watch, as the board's list says; nothing
    // where the list does not say (a server from before it did), and a read must tell.
    std::vector<std::optional<bool>> leaderboardreplays;

    // Whether the board lacks the device's best or name (kept in the settings).
    bool behind() const;

protected:
    void on_create() override { publish_if_empty(this); }
    void on_first_frame() override;

private:
    void initializedatabase();
    void setuserid();
    void setuserrank(const vorla::platform::database::Snapshot& userdetails);
    void processleaderboard(const vorla::platform::database::Snapshot& leaderboarddetails);
    void note(const char* call) const;

    void sendrecord();
    void resend();
    void recordsettled(const std::string& sentreplay, std::optional<int> sentbest, bool refused);
    bool savingnewbest() const;
    void showstate(boardstate state);
    void showboardfault(const vorla::platform::database::Fault& fault);
    void keepboard(const std::vector<std::string>& leaderboard);
    void showkeptboard();

    bool saving_ = false;        // a save is on its way
    bool saveagain_ = false;     // and another was asked for meanwhile
    int recordreads_ = 0;        // reads of the player's record on their way
    bool resendwaiting_ = false; // a successful read waits for them to send what the board missed
    // The best the board holds for this player, as last read or written.
    std::optional<std::int64_t> boardbest_;
    bool boardcurrent_ = false; // the board on the card came from the latest read
    LifetimeGuard guard_;       // last: completions stop before the members they use go
};

} // namespace vorla::game
