#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vorla::platform {

// Persistent ints and strings by key. An absent int reads 0, an absent string reads "".
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int get_int(std::string_view key) = 0;
    virtual std::string get_string(std::string_view key) = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    virtual void set_string(std::string_view key, std::string_view value) = 0;
    virtual bool has_key(std::string_view key) = 0;
    virtual void delete_all() = 0;
};

class Log;

// A SQLite file; every write is its own committed transaction, so a killed process loses
// nothing that was written. A write that fails (full disk, read-only file) is written to
// the log and leaves the last good value readable; the game plays on. Throws
// std::runtime_error when the file cannot be opened at all.
//
// A throwaway file (a headless run's fresh temporary store) still commits every write but
// never syncs the file: never use it for a player's file, which must survive a power cut.
enum class SettingsFile { Kept, Throwaway };
std::unique_ptr<SettingsStore> open_sqlite_settings(const std::filesystem::path& file, Log& log,
                                                    SettingsFile kind = SettingsFile::Kept);
// The same values held in memory alone, for a run that keeps nothing (a bot batch's player):
// no file, and no write can fail.
std::unique_ptr<SettingsStore> open_memory_settings(Log& log);

} // namespace vorla::platform
