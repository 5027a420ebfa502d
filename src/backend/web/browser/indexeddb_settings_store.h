#pragma once
#include "platform/core/settings_store.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorla::platform {
class Log;
}

namespace vorla::web {

// The settings store of the page: every key in the browser's IndexedDB, one record a key,
// read into memory once at start. Each write is its own IndexedDB transaction, committed
// before set_int or set_string returns to the game, so a reload or a killed tab right
// after it loses nothing (a copied file system would first have to finish copying).
// A write the browser refuses (storage full, storage off) is logged; the game plays on
// with the value in memory.
class IndexedDbSettingsStore final : public platform::SettingsStore {
public:
    // Opens the store and calls `ready` with it; with a store that keeps values for this
    // visit only (and a log line) when the browser has no IndexedDB for the page.
    static void open(platform::Log& log, std::function<void(std::unique_ptr<IndexedDbSettingsStore>)> ready);

    int get_int(std::string_view key) override;
    std::string get_string(std::string_view key) override;
    bool has_key(std::string_view key) override;
    void set_int(std::string_view key, int value) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_all() override;

    struct Value {
        bool is_int = false;
        int number = 0;
        std::string text;
    };

private:
    explicit IndexedDbSettingsStore(std::map<std::string, Value, std::less<>> values) : values_(std::move(values)) {}

    std::map<std::string, Value, std::less<>> values_;
};

} // namespace vorla::web
