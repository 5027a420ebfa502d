// The vorla-leaderboard program itself: it prints where it listens, keeps every write
// through a kill -9, and refuses a bad command line.
#include "database/await.h"
#include "database/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"
#include "platform/database/install_token.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorla::test {
namespace {

using namespace platform::database;

// The program running as a child process, with its standard output read through a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), VORLA_LEADERBOARD_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = ::fdopen(out[0], "r");
    }
    ~Program() {
        if (pid_ > 0) kill(SIGKILL);
        if (stdout_) std::fclose(stdout_);
    }

    std::string first_line() {
        char line[512] = {};
        return std::fgets(line, sizeof line, stdout_) ? std::string(line) : std::string();
    }

    // The port from "... listening on HOST:PORT, ...".
    int port() {
        auto line = first_line();
        auto colon = line.find(':', line.find("listening on"));
        return colon == std::string::npos ? -1 : std::stoi(line.substr(colon + 1));
    }

    // Sends a signal and returns the exit status.
    int kill(int signal) {
        ::kill(pid_, signal);
        return wait();
    }

    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    std::FILE* stdout_ = nullptr;
};

class ProgramTest : public testing::Test {
protected:
    std::unique_ptr<DatabaseClient> client(int port) {
        DatabaseConfig config;
        config.url = "http://127.0.0.1:" + std::to_string(port);
        return make_database_client(config, queue_, *settings_, log_);
    }

    TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<platform::SettingsStore> settings_ = platform::open_sqlite_settings(dir_ / "s.settings", log_);
    platform::MainThreadQueue queue_;
};

TEST_F(ProgramTest, KeepsEveryWriteThroughAKill) {
    auto db = (dir_ / "board.db").string();
    std::vector<std::string> ids;
    {
        Program server({"--db", db, "--port", "0"});
        int port = server.port();
        ASSERT_GT(port, 0);
        auto c = client(port);
        auto root = c->reference("Vorla/Users");
        for (int i = 0; i < 5; ++i) {
            settings_->set_string(install_token_key, "");   // five installs, one record each
            ids.push_back(root.push().key());
            auto saved = await_write(queue_, root, {{ids.back() + "/Name", "P" + std::to_string(i)},
                                                    {ids.back() + "/Score", std::int64_t{-i}}});
            ASSERT_FALSE(saved.fault) << saved.fault->message;
        }
        auto status = server.kill(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    Program server({"--db", db, "--port", "0"});
    auto c = client(server.port());
    auto list = await_top(queue_, c->reference("Vorla/Users"), 40);
    ASSERT_FALSE(list.fault) << list.fault->message;
    ASSERT_EQ(list.snapshot.children().size(), 5u);
    EXPECT_EQ(list.snapshot.children()[0].key(), ids[4]);
    EXPECT_EQ(to_text(list.snapshot.children()[0].child("Name").value()), "P4");

    c.reset();   // an idle keep-alive connection would hold the shutdown for its timeout
    auto status = server.kill(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM stops it cleanly";
}

TEST_F(ProgramTest, ABadCommandLineOrStoreExitsWithAnError) {
    EXPECT_EQ(WEXITSTATUS(Program({"--port", "0"}).wait()), 2);
    std::filesystem::create_directories(dir_ / "folder");
    EXPECT_EQ(WEXITSTATUS(Program({"--db", (dir_ / "folder").string(), "--port", "0"}).wait()), 1);
}

} // namespace
} // namespace vorla::test
