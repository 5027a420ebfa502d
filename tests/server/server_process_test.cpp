// The vorla-leaderboard program itself: it prints where it listens, keeps every write
// through a kill -9, and refuses a bad command line.
#include "raw_connection.h"
#include "support/await.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"
#include "platform/database/install_token.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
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

    // The most memory the process has held, from the kernel's count.
    long peak_kib() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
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
            settings_->set_string(install_token_key, ""); // five installs, one record each
            ids.push_back(root.push().key());
            auto saved = await_write(
                queue_, root,
                {{ids.back() + "/Name", "P" + std::to_string(i)}, {ids.back() + "/Score", std::int64_t{-i}}});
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

    c.reset(); // an idle keep-alive connection would hold the shutdown for its timeout
    auto status = server.kill(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM stops it cleanly";
}

// Sends `head`, then `piece` again and again up to `total` bytes or until the server stops
// reading; returns the bytes it took and what it answered.
struct Flood {
    std::size_t taken = 0;
    std::string answer;
};
Flood flood(int port, const std::string& head, const std::string& piece, std::size_t total) {
    test::RawConnection raw(port);
    Flood result;
    if (!raw.send(head)) return result;
    while (result.taken < total && raw.send(piece)) result.taken += piece.size();
    result.answer = raw.receive_all(std::chrono::milliseconds(2000));
    return result;
}

TEST_F(ProgramTest, FloodsAreRefusedEarlyWithBoundedMemory) {
    Program server({"--db", (dir_ / "board.db").string(), "--port", "0"});
    int port = server.port();
    ASSERT_GT(port, 0);
    auto before = server.peak_kib();
    const std::size_t mib = 1 << 20;
    const std::string kib(1024, 'x');
    std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    struct Case {
        const char* what;
        std::string head, piece;
        std::size_t total;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"100 MB of headers", "GET /Vorla/Users.json HTTP/1.1\r\nHost: x\r\n", "X-Flood: " + kib + "\r\n", 100 * mib,
         "431"},
        {"200 MiB chunked", "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
         200 * mib, "413"},
        {"150 MiB without a length", "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: x\r\n\r\n", std::string(0x10000, '{'),
         150 * mib, "400"},
        {"a 400 KB gzip body",
         "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n"
         "Content-Length: 409600\r\n\r\n",
         std::string(0x10000, '\x1f'), 400 * 1024, "415"},
    };
    for (const auto& c : cases) {
        auto result = flood(port, c.head, c.piece, c.total);
        // Refused before the end: the server closed the connection, or answered and closed.
        EXPECT_TRUE(result.taken < c.total || result.answer.find(c.status) != std::string::npos)
            << c.what << ": took " << result.taken << " bytes, answered " << result.answer.substr(0, 80);
        if (!result.answer.empty()) {
            EXPECT_NE(result.answer.find(c.status), std::string::npos) << c.what << ": " << result.answer.substr(0, 80);
        }
    }
    auto grown_kib = server.peak_kib() - before;
    EXPECT_LT(grown_kib, 24 * 1024) << "the floods made the server hold " << grown_kib << " KiB more";
    // And it still serves.
    auto c = client(port);
    EXPECT_FALSE(await_top(queue_, c->reference("Vorla/Users"), 40).fault);
}

TEST_F(ProgramTest, ABadCommandLineOrStoreExitsWithAnError) {
    EXPECT_EQ(WEXITSTATUS(Program({"--port", "0"}).wait()), 2);
    std::filesystem::create_directories(dir_ / "folder");
    EXPECT_EQ(WEXITSTATUS(Program({"--db", (dir_ / "folder").string(), "--port", "0"}).wait()), 1);
}

} // namespace
} // namespace vorla::test
