/*
 * Answers every read from a map in memory and sends each change to an IndexedDB object store as
 * well. Loading is asynchronous: open starts it, JavaScript gathers the records into one JSON
 * string, and a C++ callback parses that, builds the store and hands it to the caller. Writes go
 * to the browser first and then into the map whatever the browser answered. The database handle
 * lives on Module, and without it changes stay in the map.
 */
#include "backend/web/browser/indexeddb_settings_store.h"

#include "platform/core/log.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>

// Opens (or creates) the store and hands every record to `done` as JSON text
// {"key": {"kind": "int"|"string", "value": ...}}, or null when there is no IndexedDB.
// `done` is a void(void*, char*) function of the wasm table; it frees the text.
EM_JS(void, vorla_settings_open, (int done, void* arg), {
    function finish(records) {
        // 0 arrives in C++ as a null pointer, which keeps "no storage" apart from "{}", a store
        // that opened but holds no records.
        let text = 0;
        if (records !== null) {
            const json = JSON.stringify(records);
            // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte: "{}" takes 3.
            const size = lengthBytesUTF8(json) + 1;
            text = _malloc(size);
            stringToUTF8(json, text, size);
        }
        dynCall("vii", done, [arg, text]);
    }
    let request;
    try {
        // A browser can refuse by throwing here or later through onerror; both paths end in
        // finish(null), so C++ still gets its callback.
        request = indexedDB.open("vorla-settings", 1);
    } catch (e) {
        console.warn("vorla: no IndexedDB: " + e);
        return finish(null);
    }
    request.onupgradeneeded = function() { request.result.createObjectStore("settings"); };
    request.onerror = function() {
        console.warn("vorla: no IndexedDB: " + request.error);
        finish(null);
    };
    request.onsuccess = function() {
        // Kept on the page because vorla_settings_write runs later and has no other way to reach
        // the connection.
        const db = Module.vorlaSettingsDb = request.result;
        const store = db.transaction("settings", "readonly").objectStore("settings");
        const records = {};
        const cursor = store.openCursor();
        // Runs once for each record, since continue() asks for the next one, and a last time with
        // a null result, which ends the load.
        cursor.onsuccess = function() {
            const at = cursor.result;
            if (!at) return finish(records);
            records[at.key] = at.value;
            at.continue();
        };
        cursor.onerror = function() {
            console.warn("vorla: cannot read the settings: " + cursor.error);
            // The records read before the failure are still handed over.
            finish(records);
        };
    };
});

// One committed transaction: the record for `key`, or (key null) every record cleared.
EM_JS(bool, vorla_settings_write, (const char* key, const char* record), {
    const db = Module.vorlaSettingsDb;
    if (!db) return false;
    try {
        // Strict durability asks the browser to flush to disk before it reports the transaction
        // complete.
        const tx = db.transaction("settings", "readwrite", { durability : "strict" });
        const store = tx.objectStore("settings");
        const name = key ? UTF8ToString(key) : null;
        if (name === null) store.clear();
        else store.put(JSON.parse(UTF8ToString(record)), name);
        // These fire after the function has returned true, so a late failure can only be logged,
        // not passed back to C++.
        tx.onabort = tx.onerror = function() {
            console.warn("vorla: Settings: could not store " + (name === null ? "the wipe" : "\"" + name + "\"") +
                         ": " + tx.error);
        };
        // Sent to the browser now rather than when this task ends.
        if (tx.commit) tx.commit();
        return true;
    } catch (e) {
        console.warn("vorla: Settings: could not store: " + e);
        return false;
    }
});

namespace vorla::web {
namespace {

using Values = std::map<std::string, IndexedDbSettingsStore::Value, std::less<>>;

// Parsing runs without exceptions: bad text gives a discarded value, which is not an object, and
// so an empty map. A record whose kind and value disagree, such as kind "int" with value "5" in
// quotes, is skipped and the rest are kept.
Values parse_records(const char* text) {
    Values values;
    const auto records = nlohmann::json::parse(text, nullptr, false);
    if (!records.is_object()) return values;
    for (const auto& [key, record] : records.items()) {
        if (!record.is_object()) continue;
        const auto kind = record.value("kind", "");
        // A missing value becomes null, which fails both type checks below.
        const auto& value = record.contains("value") ? record["value"] : nlohmann::json();
        if (kind == "int" && value.is_number_integer()) values[key] = {true, value.get<int>(), {}};
        else if (kind == "string" && value.is_string()) values[key] = {false, 0, value.get<std::string>()};
    }
    return values;
}

// Carries the arguments of open across the asynchronous load. The log is held by reference, so it
// must live until the callback has run.
struct Opening {
    platform::Log& log;
    std::function<void(std::unique_ptr<IndexedDbSettingsStore>)> ready;
};

} // namespace

void IndexedDbSettingsStore::open(platform::Log& log,
                                  std::function<void(std::unique_ptr<IndexedDbSettingsStore>)> ready) {
    // The lambda captures nothing, so it converts to a plain function pointer, whose integer value
    // is the table index dynCall needs. Its state comes in through arg, which it takes ownership
    // of.
    void (*done)(void*, char*) = [](void* arg, char* text) {
        std::unique_ptr<Opening> opening(static_cast<Opening*>(arg));
        if (!text) opening->log.write("Settings: the browser keeps no storage for this page; values last for this visit");
        // The constructor is private, so make_unique could not call it.
        auto store = std::unique_ptr<IndexedDbSettingsStore>(new IndexedDbSettingsStore(text ? parse_records(text) : Values{}));
        std::free(text);
        opening->ready(std::move(store));
    };
    vorla_settings_open(reinterpret_cast<int>(done), new Opening{log, std::move(ready)});
}

int IndexedDbSettingsStore::get_int(std::string_view key) {
    const auto it = values_.find(key);
    // A key holding a string reads as 0, just like an absent one; has_key tells a stored 0 from no
    // key.
    return it != values_.end() && it->second.is_int ? it->second.number : 0;
}

std::string IndexedDbSettingsStore::get_string(std::string_view key) {
    const auto it = values_.find(key);
    return it != values_.end() && !it->second.is_int ? it->second.text : std::string{};
}

bool IndexedDbSettingsStore::has_key(std::string_view key) { return values_.find(key) != values_.end(); }

void IndexedDbSettingsStore::set_int(std::string_view key, int value) {
    const std::string name(key);
    vorla_settings_write(name.c_str(), nlohmann::json{{"kind", "int"}, {"value", value}}.dump().c_str());
    // Replaces the whole Value, so a key that held a string becomes an int with no old text left
    // behind.
    values_.insert_or_assign(name, Value{true, value, {}});
}

void IndexedDbSettingsStore::set_string(std::string_view key, std::string_view value) {
    const std::string name(key);
    // Text that is not UTF-8 is stored with replacement characters rather than refused.
    const auto record = nlohmann::json{{"kind", "string"}, {"value", std::string(value)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    vorla_settings_write(name.c_str(), record.c_str());
    // The map keeps the bytes as given, while the stored record has replacement characters for
    // malformed ones; the two can differ until the next load.
    values_.insert_or_assign(name, Value{false, 0, std::string(value)});
}

void IndexedDbSettingsStore::delete_all() {
    vorla_settings_write(nullptr, nullptr);
    values_.clear();
}

} // namespace vorla::web
