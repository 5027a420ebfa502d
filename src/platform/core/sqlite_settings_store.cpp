#include "platform/core/log.h"
#include "platform/core/settings_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <optional>
#include <stdexcept>

namespace vorla::platform {
namespace {

// One row per key; `kind` keeps ints and strings apart, as an int read of a string key
// must read 0 like an absent key.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'string')),"
    " value NOT NULL)";

class SqliteSettingsStore final : public SettingsStore {
public:
    SqliteSettingsStore(const std::filesystem::path& file, Log& log)
        : db_(open(file)), log_(log) {
        // A file that is not a database opens fine and fails here, at its first use.
        try {
            db_.exec("PRAGMA journal_mode=WAL");
            db_.exec("PRAGMA synchronous=FULL");
            db_.exec(schema);
        } catch (const SQLite::Exception& e) {
            throw open_error(file, e);
        }
    }

    int get_int(std::string_view key) override {
        return read<int>(key, "int").value_or(0);
    }

    std::string get_string(std::string_view key) override {
        return read<std::string>(key, "string").value_or(std::string{});
    }

    void set_int(std::string_view key, int value) override {
        write(key, [&](SQLite::Statement& st) {
            st.bind(2, "int");
            st.bind(3, value);
        });
    }

    void set_string(std::string_view key, std::string_view value) override {
        write(key, [&](SQLite::Statement& st) {
            st.bind(2, "string");
            st.bind(3, std::string(value));
        });
    }

    bool has_key(std::string_view key) override {
        SQLite::Statement st(db_, "SELECT 1 FROM settings WHERE key = ?");
        st.bind(1, std::string(key));
        return st.executeStep();
    }

    void delete_all() override {
        try {
            db_.exec("DELETE FROM settings");
        } catch (const SQLite::Exception& e) {
            log_.write(fmt::format("Settings: could not delete all keys: {}", e.what()));
        }
    }

private:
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

    template <typename T>
    std::optional<T> read(std::string_view key, const char* kind) {
        SQLite::Statement st(db_, "SELECT value FROM settings WHERE key = ? AND kind = ?");
        st.bind(1, std::string(key));
        st.bind(2, kind);
        if (!st.executeStep()) return std::nullopt;
        return st.getColumn(0).operator T();
    }

    template <typename Bind>
    void write(std::string_view key, Bind bind) {
        try {
            SQLite::Statement st(db_,
                "INSERT INTO settings (key, kind, value) VALUES (?, ?, ?) "
                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
            st.bind(1, std::string(key));
            bind(st);
            st.exec();
        } catch (const SQLite::Exception& e) {
            log_.write(fmt::format("Settings: could not store \"{}\": {}", key, e.what()));
        }
    }

    SQLite::Database db_;
    Log& log_;
};

} // namespace

std::unique_ptr<SettingsStore> open_sqlite_settings(const std::filesystem::path& file, Log& log) {
    return std::make_unique<SqliteSettingsStore>(file, log);
}

} // namespace vorla::platform
