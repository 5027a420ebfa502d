/*
 * Checks that int and string settings persist through closing, reopening and the death of the
 * process, and that a store once open logs a failed write instead of throwing. Most tests run
 * twice, for a kept and a throwaway file, through the parameter the fixture passes to
 * open_sqlite_settings. Tests that change limits or the user id do so in a forked child and judge
 * the text it returns. The in-memory store has its own test at the end.
 */
#include "child_process.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using ::testing::HasSubstr;

// Keeps a copy of each line, because the view passed in may point at text that is gone after the
// call.
class RecordingLog final : public Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// A player's file and a headless run's throwaway one keep the same promises.
struct SettingsStoreTest : ::testing::TestWithParam<SettingsFile> {
    // dir has to stay ahead of file, whose initialiser uses it.
    TempDir dir;
    std::filesystem::path file = dir.path() / "settings.db";
    RecordingLog log;

    // Opens whatever file names at the moment, so a test can point it elsewhere first. Each call
    // gives a new store on the same file, which is how tests read back what an earlier store left
    // on disk.
    std::unique_ptr<SettingsStore> open() { return open_sqlite_settings(file, log, GetParam()); }
    std::unique_ptr<SettingsStore> open(Log& other) { return open_sqlite_settings(file, other, GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsStoreTest, ::testing::Values(SettingsFile::Kept, SettingsFile::Throwaway),
                         [](const auto& info) { return info.param == SettingsFile::Kept ? "Kept" : "Throwaway"; });

TEST_P(SettingsStoreTest, AbsentKeysReadZeroAndEmpty) {
    auto store = open();
    EXPECT_EQ(store->get_int("playcount"), 0);
    EXPECT_EQ(store->get_string("playername"), "");
    EXPECT_FALSE(store->has_key("playcount"));
    // Reading an absent key is normal use, so nothing is logged.
    EXPECT_TRUE(log.lines.empty());
}

TEST_P(SettingsStoreTest, IntsByKey) {
    auto store = open();
    // Covers both ends of the int range, and keys with quotes and SQL in them, which must be
    // treated as plain data.
    const std::vector<std::pair<std::string, int>> values{{"playcount", 1},
                                                          {"highestscore", INT_MAX},
                                                          {"lowest", INT_MIN},
                                                          {"minus", -1},
                                                          {"zero", 0},
                                                          {"key with spaces and 'quotes'", 5},
                                                          {"'; DROP TABLE settings; --", 6}};
    for (const auto& [key, value] : values) store->set_int(key, value);
    for (const auto& [key, value] : values) {
        EXPECT_EQ(store->get_int(key), value) << key;
        EXPECT_TRUE(store->has_key(key)) << key;
    }
    store->set_int("playcount", 2);
    EXPECT_EQ(store->get_int("playcount"), 2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_P(SettingsStoreTest, StringsByKey) {
    auto store = open();
    const std::vector<std::pair<std::string, std::string>> values{
        {"playername", "Player12345"},
        {"empty", ""},
        {"unicode", "Zoë ✓ 日本"},
        {"quotes", "it's \"quoted\"; DROP TABLE settings; --"},
        {"long", std::string(100000, 'x')}};
    for (const auto& [key, value] : values) store->set_string(key, value);
    for (const auto& [key, value] : values) EXPECT_EQ(store->get_string(key), value) << key;
    // An empty string reads the same as an absent key, so has_key is what tells them apart.
    EXPECT_TRUE(store->has_key("empty"));
}

TEST_P(SettingsStoreTest, AKeyReadAsTheOtherKindReadsLikeAnAbsentOne) {
    auto store = open();
    store->set_string("name", "42");
    store->set_int("count", 7);
    // The text "42" is not converted: a read of the wrong kind gives the default even where the
    // text looks like a number.
    EXPECT_EQ(store->get_int("name"), 0);
    EXPECT_EQ(store->get_string("count"), "");

    store->set_int("name", 3); // a key changes kind with its latest write
    EXPECT_EQ(store->get_int("name"), 3);
    EXPECT_EQ(store->get_string("name"), "");
}

TEST_P(SettingsStoreTest, DeleteAllForgetsEveryKeyForGood) {
    {
        auto store = open();
        store->set_int("playcount", 4);
        store->set_string("playername", "Zoë");
        store->delete_all();
        EXPECT_FALSE(store->has_key("playcount"));
        EXPECT_EQ(store->get_string("playername"), "");
        // A write after delete_all shows that the store stays usable. The reopened store must then
        // have this key and none of the earlier ones.
        store->set_int("after", 1);
    }
    auto store = open();
    EXPECT_FALSE(store->has_key("playcount"));
    EXPECT_EQ(store->get_int("after"), 1);
}

TEST_P(SettingsStoreTest, ValuesSurviveClosingAndReopening) {
    {
        auto store = open();
        store->set_int("highestscore", 130);
        store->set_string("playername", "Zoë");
    }
    auto store = open();
    EXPECT_EQ(store->get_int("highestscore"), 130);
    EXPECT_EQ(store->get_string("playername"), "Zoë");
}

TEST_P(SettingsStoreTest, CreatesMissingFolders) {
    file = dir.path() / "user" / "data" / "settings.db";
    // The temporary store closes at the end of its statement, so the next line reads from the file
    // and not from memory.
    open()->set_int("playcount", 1);
    EXPECT_EQ(open()->get_int("playcount"), 1);
}

TEST_P(SettingsStoreTest, ValuesSurviveAKilledProcess) {
    // 0 leaves through _exit and SIGKILL ends the process on the spot. Neither runs destructors,
    // so a value must have reached the file by the time its set call returns.
    for (int how : {0, SIGKILL}) {
        SCOPED_TRACE(how);
        file = dir.path() / ("killed-" + std::to_string(how) + ".db");
        const pid_t pid = fork();
        if (pid == 0) {
            NullLog quiet;
            auto store = open(quiet).release(); // never closed
            store->set_int("playcount", 3);
            store->set_string("playername", "Zoë");
            if (how) raise(how);
            _exit(0);
        }
        int status = 0;
        // The child has to be gone before the parent opens the file, or the values might be read
        // before they are written.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (how) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            EXPECT_TRUE(WIFEXITED(status));
        }
        auto store = open();
        EXPECT_EQ(store->get_int("playcount"), 3);
        EXPECT_EQ(store->get_string("playername"), "Zoë");
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << line << "\n";
    return out.str();
}

TEST_P(SettingsStoreTest, AnUnwritableFileLogsTheWriteAndKeepsTheLastGoodValue) {
    // Leaves a good value for the failed writes to fall back on. The store is closed again at the
    // end of the statement, before the fork, because an SQLite connection must not be carried into
    // a child process.
    open()->set_int("playcount", 5);
    // The child reports in text because a test failure noted inside a forked process would not
    // reach the parent.
    const std::string report = run_in_child([&] {
        // Root writes where it likes: in here, become a user the file does not let write.
        if (geteuid() == 0) {
            // The folder changes owner along with the file, since SQLite creates its journal files
            // beside the database. The group is changed before the user: once root is given up,
            // the process may no longer change its group.
            if (chown(dir.path().c_str(), 65534, 65534) != 0 || chown(file.c_str(), 65534, 65534) != 0 ||
                setgid(65534) != 0 || setuid(65534) != 0)
                return std::string("could not drop root");
        }
        // Comes after the change of user, because root would ignore the missing write permission.
        // The new owner is still allowed to set the mode.
        chmod(file.c_str(), 0444);
        RecordingLog child_log;
        auto store = open(child_log);
        store->set_int("playcount", 6);
        store->set_string("playername", "Zoë");
        store->delete_all();
        return "playcount " + std::to_string(store->get_int("playcount")) + "\n" + joined(child_log.lines);
    });
    // The 5 shows that neither the refused set_int nor the refused delete_all touched the stored
    // value.
    EXPECT_THAT(report, ::testing::StartsWith("playcount 5\n"));
    EXPECT_THAT(report, HasSubstr("Settings: could not store \"playcount\""));
    EXPECT_THAT(report, HasSubstr("Settings: could not store \"playername\""));
    EXPECT_THAT(report, HasSubstr("Settings: could not delete all keys"));
}

TEST_P(SettingsStoreTest, AFullDiskLogsTheWriteAndTheGamePlaysOn) {
    const std::string report = run_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a dead process
        RecordingLog child_log;
        auto store = open(child_log);
        store->set_int("playcount", 1);
        // The soft limit lets the file grow no further than one byte, so the writes below fail.
        // The hard limit stays open, so the soft one can be raised again without privileges.
        rlimit full{1, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &full);
        store->set_int("playcount", 2);
        store->set_string("playername", std::string(10000, 'x'));
        // Reads 1, the last value stored before the limit: the failed write of 2 must not show up
        // in a read.
        const int during = store->get_int("playcount");
        rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &room);
        // The same open store must accept writes again once there is room, without being reopened.
        store->set_int("playcount", 3);
        return "during " + std::to_string(during) + ", after " + std::to_string(store->get_int("playcount")) + "\n" +
               joined(child_log.lines);
    });
    EXPECT_THAT(report, ::testing::StartsWith("during 1, after 3\n"));
    EXPECT_THAT(report, HasSubstr("Settings: could not store \"playcount\""));
    EXPECT_THAT(report, HasSubstr("Settings: could not store \"playername\""));
    EXPECT_EQ(open()->get_int("playcount"), 3);
}

TEST_P(SettingsStoreTest, AFileThatCannotBeAStoreFailsNamingTheFile) {
    const std::string garbage = "left over from something else, not a database at all\n";
    const std::filesystem::path not_a_database = dir.path() / "garbage.db";
    std::ofstream(not_a_database) << garbage;
    const std::filesystem::path a_folder = dir.path() / "folder.db";
    std::filesystem::create_directories(a_folder);

    // Two ways to fail: a file with foreign content, and a folder where the file should be. Unlike
    // a failed write, a failed open throws, and the message has to contain the path.
    for (const auto& path : {not_a_database, a_folder}) {
        SCOPED_TRACE(path.string());
        try {
            open_sqlite_settings(path, log, GetParam());
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string()));
        }
    }
    // Read again afterwards because a failed open must not truncate or overwrite somebody else's
    // file.
    std::ifstream in(not_a_database);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage) << "the file is left as it was";
}

// A bot player's store in memory: the same kinds and reads, its own values, no file left behind.
TEST(MemorySettingsStore, KeepsItsOwnValuesAndWritesNoFile) {
    TempDir dir;
    const auto before = std::filesystem::current_path();
    // A file created under a relative name would land in this empty folder and fail the is_empty
    // check below.
    std::filesystem::current_path(dir.path());
    RecordingLog log;
    auto store = open_memory_settings(log);
    auto other = open_memory_settings(log);
    store->set_int("timeCounter", 41);
    store->set_int("timeCounter", 42);
    store->set_string("username", "G-1");
    other->set_int("timeCounter", 7);
    EXPECT_EQ(store->get_int("timeCounter"), 42);
    EXPECT_EQ(store->get_string("username"), "G-1");
    EXPECT_EQ(store->get_int("username"), 0) << "a string key reads as an absent int";
    EXPECT_EQ(other->get_int("timeCounter"), 7);
    EXPECT_FALSE(other->has_key("username"));
    store->delete_all();
    EXPECT_FALSE(store->has_key("timeCounter"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace vorla::test
