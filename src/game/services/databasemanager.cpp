#include "game/services/databasemanager.h"

#include "game/rules/manager.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/uimanager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::game {

using vorla::platform::database::Fault;
using vorla::platform::database::ReadOutcome;
using vorla::platform::database::Snapshot;
using vorla::platform::database::WriteOutcome;

namespace {

constexpr std::int64_t leaderboardsize = 40;

// The client's own settings, written without a trace event: they say what the board has
// been told, not what happened in the game.
constexpr const char* behindkey = "leaderboardbehind";        // 1: the board lacks the device's best or name
constexpr const char* pendingreplaykey = "leaderboardreplay"; // the replay of a best the board has not taken yet
constexpr const char* refusedbestkey = "leaderboardrefused";  // a best the board refused, in decimal
constexpr const char* seenboardkey = "leaderboardseen";       // the last board read, one entry a line

// The best score a record holds: its "Score" text read as a 32-bit decimal, negated.
// Empty when the text is anything else, including an absent score.
std::optional<std::int64_t> bestscore(const Snapshot& record) {
    const std::string text = vorla::platform::database::to_text(record.child("Score").value());
    const char* end = text.data() + text.size();
    std::int32_t stored = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, stored);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return -static_cast<std::int64_t>(stored);
}

std::string joinlines(const std::vector<std::string>& entries) {
    std::string text;
    for (std::string entry : entries) {
        std::replace(entry.begin(), entry.end(), '\n', ' ');
        if (!text.empty()) text += '\n';
        text += entry;
    }
    return text;
}

std::vector<std::string> splitlines(const std::string& text) {
    std::vector<std::string> entries;
    if (text.empty()) return entries;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        entries.push_back(text.substr(start, nl - start));
    entries.push_back(text.substr(start));
    return entries;
}

} // namespace

void databasemanager::on_first_frame() {
    initializedatabase();
    // Without a client there is nothing to set up or fetch.
    if (!database) return;
    database->on_network_back(guard_.wrap([this] { getdata(); }));
    showkeptboard();
    if (ctx.get_string("userid").empty()) {
        // The first save refreshes the lists once it has landed.
        setuserid();
        return;
    }
    getleaderboard();
    getuserdata();
}

void databasemanager::initializedatabase() {
    const AnalyticsManager* analytics = AnalyticsManager::ins();
    database = analytics ? ctx.services.database : nullptr;
    if (database) root = database->reference(analytics->appName + "/Users");
}

void databasemanager::setuserid() {
    // A fresh id differs on every install; the trace notes the write but not the id, so
    // the same seed and script still give the same trace.
    ctx.settings.set_string("userid", root->push().key());
    ctx.trace.record("settings", {{"key", "userid"}, {"value", "(new player id)"}});
    savedata();
}

bool databasemanager::behind() const { return ctx.settings.get_int(behindkey) != 0; }

// A save while a game is ending with the best score is the save of that game's new best.
bool databasemanager::savingnewbest() const {
    const manager* game = manager::ins();
    return game && game->gameactive && !game->lastreplay.empty() && game->score == ctx.get_int("highestscore");
}

void databasemanager::savedata() {
    note("savedata");
    if (!database) return;
    // Kept before anything is sent, so a save cut short by a closed app is not lost either.
    if (savingnewbest()) ctx.settings.set_string(pendingreplaykey, manager::ins()->lastreplay);
    ctx.settings.set_int(behindkey, 1);
    if (saving_) {
        // The save on its way may land after this one would: send the newest values after it.
        saveagain_ = true;
        return;
    }
    sendrecord();
}

void databasemanager::sendrecord() {
    saving_ = true;
    const std::string userid = ctx.get_string("userid");
    const int best = ctx.get_int("highestscore");
    vorla::platform::database::ChildValues values;
    values[userid + "/Name"] = ctx.get_string("username");
    // The score goes along unless the board holds a higher one or has refused this one.
    std::optional<int> sentbest;
    std::string replay;
    const bool lower = boardbest_ && *boardbest_ > best;
    if (!lower && ctx.settings.get_string(refusedbestkey) != std::to_string(best)) {
        values[userid + "/Score"] = std::int64_t{0} - best;
        sentbest = best;
        replay = ctx.settings.get_string(pendingreplaykey);
        if (!replay.empty()) values[userid + "/Replay"] = replay;
    }
    root->update_children(std::move(values), guard_.wrap([this, replay, sentbest](const WriteOutcome& outcome) {
        saving_ = false;
        if (outcome.fault) {
            ctx.write_log("Save Data error :" + outcome.fault->message);
            // Sending a refused record again gets the same answer; anything else may pass later,
            // and meanwhile the board on the card is no longer known to be the current one.
            if (outcome.fault->kind == Fault::Kind::refused) recordsettled(replay, sentbest, true);
            else showboardfault(*outcome.fault);
        } else {
            recordsettled(replay, sentbest, false);
            getleaderboard();
            getuserdata();
            ctx.write_log("Save Data sent");
        }
        if (saveagain_) {
            saveagain_ = false;
            sendrecord();
        }
    }));
}

void databasemanager::recordsettled(const std::string& sentreplay, std::optional<int> sentbest, bool refused) {
    if (sentbest && refused) ctx.settings.set_string(refusedbestkey, std::to_string(*sentbest));
    if (sentbest && !refused) boardbest_ = std::max<std::int64_t>(boardbest_.value_or(*sentbest), *sentbest);
    // A replay is kept only for the best it belongs to, until the board has taken or refused it.
    const std::string pending = ctx.settings.get_string(pendingreplaykey);
    if (!pending.empty() && (pending == sentreplay || !sentbest)) ctx.settings.set_string(pendingreplaykey, "");
    if (!saveagain_) ctx.settings.set_int(behindkey, 0);
}

// After a successful read: the board can be reached, so it gets what it missed. The record
// read tells the board's best for this player, so a read of it on its way goes first.
void databasemanager::resend() {
    if (recordreads_ > 0) {
        resendwaiting_ = true;
        return;
    }
    resendwaiting_ = false;
    if (saving_ || !behind()) return;
    note("resend");
    sendrecord();
}

void databasemanager::getleaderboard() {
    note("getleaderboard");
    if (!database) return;
    if (!boardcurrent_) showstate(boardstate::loading);
    root->order_by_child("Score").limit_to_first(leaderboardsize).get(guard_.wrap([this](const ReadOutcome& outcome) {
        if (outcome.fault) {
            ctx.write_log("Leaderboard fetch failed");
            showboardfault(*outcome.fault);
            return;
        }
        processleaderboard(outcome.snapshot);
        resend();
    }));
}

void databasemanager::getuserdata() {
    note("getuserdata");
    if (!database) return;
    ++recordreads_;
    root->child(ctx.get_string("userid")).get(guard_.wrap([this](const ReadOutcome& outcome) {
        --recordreads_;
        if (outcome.fault) {
            ctx.write_log("User Rank fetch failed");
            // A list read that came back meanwhile was a contact all the same.
            if (resendwaiting_) resend();
            return;
        }
        boardbest_ = bestscore(outcome.snapshot);
        setuserrank(outcome.snapshot);
        resend();
    }));
}

void databasemanager::getdata() {
    getleaderboard();
    getuserdata();
}

void databasemanager::readreplay(std::size_t row, std::function<void(const std::optional<std::string>&)> done) {
    if (!database || row >= leaderboardids.size()) return;
    note("readreplay");
    root->child(leaderboardids[row])
        .child("Replay")
        .get(guard_.wrap([this, done = std::move(done)](const ReadOutcome& outcome) {
            if (outcome.fault) {
                ctx.write_log("Replay fetch failed");
                done(std::nullopt);
                return;
            }
            const std::string replay = vorla::platform::database::to_text(outcome.snapshot.value());
            // A record from before replays were kept has none to show.
            if (replay.empty()) ctx.write_log("No replay for that record");
            done(replay);
        }));
}

void databasemanager::processleaderboard(const Snapshot& leaderboarddetails) {
    std::vector<std::string> leaderboard;
    std::vector<std::string> ids;
    std::vector<std::optional<bool>> replays;
    std::optional<std::int64_t> mine;
    const std::string userid = ctx.get_string("userid");
    for (const Snapshot& record : leaderboarddetails.children()) {
        const auto score = bestscore(record);
        // One unreadable score spoils the whole list: show the last good one instead.
        if (!score) return showstate(boardstate::unavailable);
        if (record.key() == userid) mine = score;
        leaderboard.push_back(vorla::platform::database::to_text(record.child("Name").value()) + "," +
                              std::to_string(*score));
        ids.push_back(record.key());
        const Snapshot hasreplay = record.child("HasReplay");
        const bool* known = std::get_if<bool>(&hasreplay.value());
        replays.push_back(known ? std::optional<bool>(*known) : std::nullopt);
    }
    leaderboardids = std::move(ids);
    leaderboardreplays = std::move(replays);
    if (mine) boardbest_ = mine;
    if (uimanager* ui = uimanager::ins()) ui->updateleaderboard(leaderboard);
    boardcurrent_ = true;
    showstate(boardstate::current);
    keepboard(leaderboard);
}

void databasemanager::setuserrank(const Snapshot& userdetails) {
    const std::string rank = vorla::platform::database::to_text(userdetails.child("Rank").value());
    if (rank.empty()) return;
    if (uimanager* ui = uimanager::ins()) ui->updateuserrank(rank);
}

void databasemanager::showstate(boardstate state) {
    if (state != boardstate::current) boardcurrent_ = false;
    if (uimanager* ui = uimanager::ins()) ui->updateleaderboardstate(state);
}

void databasemanager::showboardfault(const Fault& fault) {
    showstate(fault.kind == Fault::Kind::unreachable ? boardstate::offline : boardstate::unavailable);
}

// The last board read stays on the device, to show while the next one is on its way or
// cannot be had, even after a restart.
void databasemanager::keepboard(const std::vector<std::string>& leaderboard) {
    const std::string text = joinlines(leaderboard);
    if (text != ctx.settings.get_string(seenboardkey)) ctx.settings.set_string(seenboardkey, text);
}

void databasemanager::showkeptboard() {
    const auto kept = splitlines(ctx.settings.get_string(seenboardkey));
    uimanager* ui = uimanager::ins();
    if (ui && !kept.empty()) ui->updateleaderboard(kept);
    showstate(boardstate::loading);
}

void databasemanager::note(const char* call) const { ctx.trace.record("database", {{"call", call}}); }

} // namespace vorla::game
