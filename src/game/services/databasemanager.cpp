#include "game/services/databasemanager.h"

#include "game/services/AnalyticsManager.h"
#include "game/ui/uimanager.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::game {

using vorla::platform::database::ReadOutcome;
using vorla::platform::database::Snapshot;
using vorla::platform::database::WriteOutcome;

namespace {

constexpr std::int64_t leaderboardsize = 40;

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

} // namespace

void databasemanager::on_first_frame() {
    initializedatabase();
    // Without a client there is nothing to set up or fetch.
    if (!database) return;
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

void databasemanager::savedata() {
    note("savedata");
    if (!database) return;
    const std::string userid = ctx.get_string("userid");
    vorla::platform::database::ChildValues values;
    values[userid + "/Name"] = ctx.get_string("username");
    values[userid + "/Score"] = std::int64_t{0} - ctx.get_int("highestscore");
    root->update_children(std::move(values), guard_.wrap([this](const WriteOutcome& outcome) {
        if (outcome.fault) {
            ctx.write_log("Save Data error :" + outcome.fault->message);
            return;
        }
        getleaderboard();
        getuserdata();
        ctx.write_log("Save Data sent");
    }));
}

void databasemanager::getleaderboard() {
    note("getleaderboard");
    if (!database) return;
    root->order_by_child("Score").limit_to_first(leaderboardsize).get(guard_.wrap([this](const ReadOutcome& outcome) {
        if (outcome.fault) ctx.write_log("Leaderboard fetch failed");
        else processleaderboard(outcome.snapshot);
    }));
}

void databasemanager::getuserdata() {
    note("getuserdata");
    if (!database) return;
    root->child(ctx.get_string("userid")).get(guard_.wrap([this](const ReadOutcome& outcome) {
        if (outcome.fault) ctx.write_log("User Rank fetch failed");
        else setuserrank(outcome.snapshot);
    }));
}

void databasemanager::getdata() {
    getleaderboard();
    getuserdata();
}

void databasemanager::watchreplay(std::size_t row) {
    if (!database || !ctx.services.watchreplay || row >= leaderboardids.size()) return;
    note("watchreplay");
    root->child(leaderboardids[row]).child("Replay").get(guard_.wrap([this](const ReadOutcome& outcome) {
        if (outcome.fault) {
            ctx.write_log("Replay fetch failed");
            return;
        }
        const std::string replay = vorla::platform::database::to_text(outcome.snapshot.value());
        // A record from before replays were kept has none to show.
        if (replay.empty()) ctx.write_log("No replay for that record");
        else ctx.services.watchreplay(replay);
    }));
}

void databasemanager::processleaderboard(const Snapshot& leaderboarddetails) {
    std::vector<std::string> leaderboard;
    std::vector<std::string> ids;
    for (const Snapshot& record : leaderboarddetails.children()) {
        const auto score = bestscore(record);
        // One unreadable score spoils the whole list: show the last good one instead.
        if (!score) return;
        leaderboard.push_back(vorla::platform::database::to_text(record.child("Name").value()) + "," +
                              std::to_string(*score));
        ids.push_back(record.key());
    }
    leaderboardids = std::move(ids);
    if (uimanager* ui = uimanager::ins()) ui->updateleaderboard(leaderboard);
}

void databasemanager::setuserrank(const Snapshot& userdetails) {
    const std::string rank = vorla::platform::database::to_text(userdetails.child("Rank").value());
    if (rank.empty()) return;
    if (uimanager* ui = uimanager::ins()) ui->updateuserrank(rank);
}

void databasemanager::note(const char* call) const { ctx.trace.record("database", {{"call", call}}); }

} // namespace vorla::game
