#include "platform/core/log.h"
#include "platform/core/settings_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace vorla::platform {
namespace {

// One row per key; `kind` keeps ints and strings apart, as an int read of a string key
// must read 0 like an absent key.
constexpr const char* schema = "CREATE TABLE IF NOT EXISTS settings ("
                               " key TEXT PRIMARY KEY NOT NULL,"
                               " kind TEXT NOT NULL CHECK (kind IN ('int', 'string')),"
                               " value NOT NULL)";

// The values in memory, where every read comes from: a store writes them through to its
// medium first and keeps a value only once it is committed there.
class CachedSettings : public SettingsStore {
public:
    int get_int(std::string_view key) override {
        const auto it = values_.find(key);
        return it != values_.end() && it->second.is_int ? it->second.number : 0;
    }

    std::string get_string(std::string_view key) override {
        const auto it = values_.find(key);
        return it != values_.end() && !it->second.is_int ? it->second.text : std::string{};
    }

    void set_int(std::string_view key, int value) override {
        if (commit_int(key, value)) values_.insert_or_assign(std::string(key), Value{true, value, {}});
    }

    void set_string(std::string_view key, std::string_view value) override {
        if (commit_string(key, value)) values_.insert_or_assign(std::string(key), Value{false, 0, std::string(value)});
    }

    bool has_key(std::string_view key) override { return values_.find(key) != values_.end(); }

    void delete_all() override {
        if (commit_delete_all()) values_.clear();
    }

protected:
    struct Value {
        bool is_int;
        int number;
        std::string text;
    };
    virtual bool commit_int(std::string_view key, int value) = 0;
    virtual bool commit_string(std::string_view key, std::string_view value) = 0;
    virtual bool commit_delete_all() = 0;

    std::map<std::string, Value, std::less<>> values_;
};

// Nothing behind the values: a bot player's store, which keeps nothing past its run.
class MemorySettingsStore final : public CachedSettings {
    bool commit_int(std::string_view, int) override { return true; }
    bool commit_string(std::string_view, std::string_view) override { return true; }
    bool commit_delete_all() override { return true; }
};

class SqliteSettingsStore final : public CachedSettings {
public:
    SqliteSettingsStore(const std::filesystem::path& file, Log& log, SettingsFile kind) : db_(open(file)), log_(log) {
        // A file that is not a database opens fine and fails here, at its first use.
        try {
            db_.exec("PRAGMA journal_mode=WAL");
            // WAL with NORMAL keeps every commit through a killed process without an fsync per
            // write; the running-time counter writes every second, on the main thread. A run's
            // scratch file outlives nothing: it never syncs, not even at a checkpoint.
            db_.exec(kind == SettingsFile::Throwaway ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
            db_.exec(schema);
            load();
            upsert_.emplace(db_, "INSERT INTO settings (key, kind, value) VALUES (?, ?, ?) "
                                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        } catch (const SQLite::Exception& e) {
            throw open_error(file, e);
        }
    }

private:
    // Reads come from memory: the game is the file's one writer, and reads happen every
    // frame (the score level of each draw reads the best score).
    bool commit_int(std::string_view key, int value) override {
        return write(key, [&](SQLite::Statement& st) {
            st.bind(2, "int");
            st.bind(3, value);
        });
    }

    bool commit_string(std::string_view key, std::string_view value) override {
        return write(key, [&](SQLite::Statement& st) {
            st.bind(2, "string");
            st.bind(3, std::string(value));
        });
    }

    bool commit_delete_all() override {
        try {
            db_.exec("DELETE FROM settings");
            return true;
        } catch (const SQLite::Exception& e) {
            log_.write(fmt::format("Settings: could not delete all keys: {}", e.what()));
            return false;
        }
    }

    static std::runtime_error open_error(const std::filesystem::path& file, const std::exception& e) {
        return std::runtime_error(fmt::format("{}: cannot open the settings store: {}", file.string(), e.what()));
    }

    static SQLite::Database open(const std::filesystem::path& file) {
        try {
            if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
            return SQLite::Database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        } catch (const std::exception& e) {
            throw open_error(file, e);
        }
    }

    void load() {
        SQLite::Statement st(db_, "SELECT key, kind, value FROM settings");
        while (st.executeStep()) {
            const bool is_int = st.getColumn(1).getString() == "int";
            values_.insert_or_assign(st.getColumn(0).getString(),
                                     Value{is_int, is_int ? st.getColumn(2).getInt() : 0,
                                           is_int ? std::string{} : st.getColumn(2).getString()});
        }
    }

    template <typename Bind>
    bool write(std::string_view key, Bind bind) {
        try {
            // Prepared once: a failed write leaves it to be reset here.
            SQLite::Statement& st = *upsert_;
            st.reset();
            st.clearBindings();
            st.bind(1, std::string(key));
            bind(st);
            st.exec();
            return true;
        } catch (const SQLite::Exception& e) {
            log_.write(fmt::format("Settings: could not store \"{}\": {}", key, e.what()));
            return false;
        }
    }

    SQLite::Database db_;
    Log& log_;
    std::optional<SQLite::Statement> upsert_;
};

} // namespace

std::unique_ptr<SettingsStore> open_sqlite_settings(const std::filesystem::path& file, Log& log, SettingsFile kind) {
    return std::make_unique<SqliteSettingsStore>(file, log, kind);
}

std::unique_ptr<SettingsStore> open_memory_settings(Log&) { return std::make_unique<MemorySettingsStore>(); }

} // namespace vorla::platform
