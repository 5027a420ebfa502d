#include "leaderboard_store/sqlite_store.h"
#include "leaderboard_store/rules.h"
#include "leaderboard_store/sha256.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace vorla::leaderboard_store {
namespace {

constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS records (
    app TEXT NOT NULL,
    id TEXT NOT NULL CHECK (length(id) = 20),
    name TEXT,
    score INTEGER NOT NULL CHECK (typeof(score) = 'integer' AND score BETWEEN -2147483648 AND 0),
    token_hash BLOB NOT NULL CHECK (length(token_hash) = 32),
    replay TEXT,
    reached INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (app, id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS records_by_owner ON records (app, token_hash);
)sql";

// The board's order; only the top of each board holds replays, so the second index stays
// small and finds them all.
constexpr const char* indexes = R"sql(
DROP INDEX IF EXISTS records_by_score;
CREATE INDEX IF NOT EXISTS records_by_rank ON records (app, score, reached, id);
CREATE INDEX IF NOT EXISTS records_with_replay ON records (app, score, reached, id) WHERE replay IS NOT NULL;
)sql";

bool has_column(SQLite::Database& db, const char* name) {
    SQLite::Statement columns(db, "SELECT 1 FROM pragma_table_info('records') WHERE name = ?");
    columns.bind(1, name);
    return columns.executeStep();
}

// A file made before replays were kept, or before ties went to who reached the score first,
// gets the columns: its records have no replay, and reached their scores before any later
// write (time 0), in the order of their ids as before.
void add_columns(SQLite::Database& db) {
    if (!has_column(db, "replay")) db.exec("ALTER TABLE records ADD COLUMN replay TEXT");
    if (!has_column(db, "reached")) db.exec("ALTER TABLE records ADD COLUMN reached INTEGER NOT NULL DEFAULT 0");
    db.exec(indexes);
}

// Leaves a cached statement ready for its next use, however the current one ends.
struct ResetOnExit {
    SQLite::Statement& statement;
    // tryReset reports failure by its return value instead of throwing, which matters because this
    // may run while an exception is unwinding.
    ~ResetOnExit() { statement.tryReset(); }
};

std::unique_ptr<SQLite::Database> open_file(const std::filesystem::path& file) {
    try {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        auto db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db->setBusyTimeout(5000);
        // WAL with NORMAL sync: a commit is in the file once it returns, so a killed process
        // loses nothing; only a power cut can take the last commits.
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=NORMAL");
        db->exec(schema);
        add_columns(*db);
        return db;
    } catch (const std::exception& e) {
        throw StoreError(fmt::format("{}: cannot open the leaderboard store: {}", file.string(), e.what()));
    }
}

std::optional<std::string> optional_text(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getString();
}

} // namespace

struct SqliteStore::Statements {
    explicit Statements(SQLite::Database& db)
        : data_version(db, "PRAGMA data_version"), all_keys(db, "SELECT app, score, reached, id FROM records"),
          owner(db, "SELECT score, token_hash, reached FROM records WHERE app = ? AND id = ?"),
          owned(db, "SELECT 1 FROM records WHERE app = ? AND token_hash = ? LIMIT 1"),
          insert(db, "INSERT INTO records (app, id, name, score, token_hash, replay, reached) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
          // A replay belongs to its score: a new score without one drops the old.
          update(db, "UPDATE records SET name = coalesce(?3, name), score = coalesce(?4, score), "
                     "replay = CASE WHEN ?5 IS NOT NULL THEN ?5 WHEN ?4 IS NOT NULL AND ?4 <> score THEN NULL "
                     "ELSE replay END, reached = ?6 WHERE app = ?1 AND id = ?2"),
          // A record with no points yet (a first start's) is not on the board's top.
          first(db, "SELECT id, name, score, replay IS NOT NULL FROM records WHERE app = ? AND score < 0 "
                    "ORDER BY score, reached, id LIMIT ?"),
          find(db, "SELECT name, score, reached FROM records WHERE app = ? AND id = ?"),
          replay(db, "SELECT replay FROM records WHERE app = ? AND id = ?"),
          // Drops the replays of records past the kept top (at most one more than it holds).
          trim_replays(db, "UPDATE records SET replay = NULL WHERE app = ?1 AND replay IS NOT NULL AND "
                           "(score, reached, id) > (SELECT score, reached, id FROM records WHERE app = ?1 "
                           "ORDER BY score, reached, id LIMIT 1 OFFSET ?2)") {}

    SQLite::Statement data_version, all_keys, owner, owned, insert, update, first, find, replay, trim_replays;
};

SqliteStore::SqliteStore(const std::filesystem::path& file) : db_(open_file(file)) {
    try {
        st_ = std::make_unique<Statements>(*db_);
        // data_version_ starts at -1, so this first call loads the indexes.
        sync_index();
    } catch (const SQLite::Exception& e) {
        throw StoreError(fmt::format("{}: cannot read the leaderboard store: {}", file.string(), e.what()));
    }
}

SqliteStore::~SqliteStore() = default;

WriteResult SqliteStore::write(const RecordWrite& write) { return write_all({write}); }

WriteResult SqliteStore::write_all(const std::vector<RecordWrite>& writes) {
    std::vector<IndexChange> changes;
    bool created = false;
    try {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        sync_index();
        for (const auto& w : writes) {
            auto result = apply(w, changes);
            if (result.status != WriteStatus::written) return result; // rolls back
            created |= result.created;
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        return {WriteStatus::failed, e.what()};
    }
    ++version_;
    // A few moves are cheaper than reading every key again; a bulk load is not.
    if (changes.size() <= 16) apply_to_index(changes);
    else reload_index();
    return {WriteStatus::written, {}, created};
}

WriteResult SqliteStore::apply(const RecordWrite& w, std::vector<IndexChange>& changes) {
    auto digest = sha256(w.token);
    auto& owner = st_->owner;
    ResetOnExit reset_owner{owner};
    owner.bind(1, w.app);
    owner.bind(2, w.id);
    if (!owner.executeStep()) {
        if (!w.score) return {WriteStatus::needs_score, {}};
        if (owns_a_record(w.app, digest)) return {WriteStatus::has_record, {}};
        if (!w.may_create) return {WriteStatus::not_created, {}};
        auto& insert = st_->insert;
        ResetOnExit reset{insert};
        insert.bind(1, w.app);
        insert.bind(2, w.id);
        w.name ? insert.bind(3, *w.name) : insert.bind(3);
        insert.bind(4, *w.score);
        insert.bind(5, digest.data(), static_cast<int>(digest.size()));
        w.replay ? insert.bind(6, *w.replay) : insert.bind(6);
        auto reached = next_time();
        insert.bind(7, reached);
        insert.exec();
        if (w.replay) trim_replays(w.app);
        changes.push_back({w.app, std::nullopt, RankKey::of(*w.score, reached, w.id)});
        return {WriteStatus::written, {}, true};
    }
    auto hash = owner.getColumn(1);
    if (!same_digest(digest, hash.getBlob(), static_cast<std::size_t>(hash.getBytes())))
        return {WriteStatus::not_owner, {}};
    std::int64_t old_score = owner.getColumn(0).getInt64();
    std::int64_t old_reached = owner.getColumn(2).getInt64();
    // A new score is reached now; the same score again keeps its time.
    bool moved = w.score && *w.score != old_score;
    auto reached = moved ? next_time() : old_reached;
    auto& update = st_->update;
    ResetOnExit reset{update};
    update.bind(1, w.app);
    update.bind(2, w.id);
    w.name ? update.bind(3, *w.name) : update.bind(3);
    w.score ? update.bind(4, *w.score) : update.bind(4);
    w.replay ? update.bind(5, *w.replay) : update.bind(5);
    update.bind(6, reached);
    update.exec();
    if (w.replay) trim_replays(w.app);
    if (moved)
        changes.push_back({w.app, RankKey::of(old_score, old_reached, w.id), RankKey::of(*w.score, reached, w.id)});
    return {};
}

void SqliteStore::trim_replays(const std::string& app) {
    auto& trim = st_->trim_replays;
    ResetOnExit reset{trim};
    trim.bind(1, app);
    trim.bind(2, rules::kept_replays - 1);
    trim.exec();
}

std::int64_t SqliteStore::next_time() {
    using namespace std::chrono;
    auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Two writes in one microsecond, or a clock set back, still reach in the order made.
    last_time_ = std::max(now, last_time_ + 1);
    return last_time_;
}

bool SqliteStore::owns_a_record(const std::string& app, const Sha256Digest& digest) {
    auto& owned = st_->owned;
    ResetOnExit reset{owned};
    owned.bind(1, app);
    owned.bind(2, digest.data(), static_cast<int>(digest.size()));
    return owned.executeStep();
}

// Order matters when a batch touches one record twice: inserted at -5 and then moved to -9, its
// second change removes the key that the first one added.
void SqliteStore::apply_to_index(const std::vector<IndexChange>& changes) {
    for (const auto& change : changes) {
        auto& index = index_of(change.app);
        if (change.removed) index.erase(*change.removed);
        if (change.added) index.insert(*change.added);
    }
}

std::vector<StoredRecord> SqliteStore::first_by_score(std::string_view app, std::int64_t limit) {
    std::vector<StoredRecord> records;
    try {
        sync_index();
        auto& first = st_->first;
        ResetOnExit reset{first};
        first.bind(1, std::string(app));
        first.bind(2, limit);
        while (first.executeStep()) {
            auto rank = static_cast<std::int64_t>(records.size()) + 1;
            records.push_back({first.getColumn(0).getString(), optional_text(first.getColumn(1)),
                               first.getColumn(2).getInt64(), rank,
                               first.getColumn(3).getInt() != 0 && rank <= rules::watchable_rank});
        }
    } catch (const SQLite::Exception& e) {
        throw StoreError(fmt::format("cannot read the leaderboard: {}", e.what()));
    }
    return records;
}

std::optional<StoredRecord> SqliteStore::find(std::string_view app, std::string_view id) {
    try {
        sync_index();
        auto& find = st_->find;
        ResetOnExit reset{find};
        find.bind(1, std::string(app));
        find.bind(2, std::string(id));
        if (!find.executeStep()) return std::nullopt;
        StoredRecord record{std::string(id), optional_text(find.getColumn(0)), find.getColumn(1).getInt64(), 0};
        record.rank = index_of(app).rank_of(RankKey::of(record.score, find.getColumn(2).getInt64(), id));
        return record;
    } catch (const SQLite::Exception& e) {
        throw StoreError(fmt::format("cannot read the record: {}", e.what()));
    }
}

std::optional<std::string> SqliteStore::replay(std::string_view app, std::string_view id, std::int64_t within) {
    auto record = find(app, id);
    if (!record || record->rank > within || record->score >= 0) return std::nullopt;
    try {
        auto& replay = st_->replay;
        ResetOnExit reset{replay};
        replay.bind(1, std::string(app));
        replay.bind(2, std::string(id));
        if (!replay.executeStep()) return std::nullopt;
        return optional_text(replay.getColumn(0));
    } catch (const SQLite::Exception& e) {
        throw StoreError(fmt::format("cannot read the replay: {}", e.what()));
    }
}

void SqliteStore::sync_index() {
    auto& pragma = st_->data_version;
    ResetOnExit reset{pragma};
    pragma.executeStep();
    auto version = pragma.getColumn(0).getInt64();
    if (version == data_version_) return;
    reload_index();
    data_version_ = version;
    ++version_;
}

std::optional<std::uint64_t> SqliteStore::version() {
    try {
        sync_index();
    } catch (const SQLite::Exception& e) {
        throw StoreError(fmt::format("cannot read the leaderboard store: {}", e.what()));
    }
    return version_;
}

void SqliteStore::reload_index() {
    std::map<std::string, std::vector<RankKey>, std::less<>> keys;
    auto& all = st_->all_keys;
    ResetOnExit reset{all};
    while (all.executeStep())
        keys[all.getColumn(0).getString()].push_back(
            RankKey::of(all.getColumn(1).getInt64(), all.getColumn(2).getInt64(), all.getColumn(3).getString()));
    indexes_.clear();
    for (const auto& [app, app_keys] : keys) indexes_[app].assign(app_keys);
}

// Creates an empty index for an app not seen before. The reference holds until reload_index clears
// the map.
RankIndex& SqliteStore::index_of(std::string_view app) {
    auto it = indexes_.find(app);
    if (it == indexes_.end()) it = indexes_.emplace(std::string(app), RankIndex{}).first;
    return it->second;
}

} // namespace vorla::leaderboard_store
