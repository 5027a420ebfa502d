// The vorla-leaderboard program itself: it prints where it listens, keeps every write
// through a kill -9, and refuses a bad command line.
#include "raw_connection.h"
#include "support/await.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the leaderboard program as a real child process and checks it from outside: through its
// standard output, its port, its exit status and the kernel's memory count. The first two tests
// read the port from the first line the program prints, then talk to it with a database client or
// a raw socket. They ask for port 0, so the system picks a free port and that printed line is the
// one source of the number. However a Program ends, wait reaps the child and clears the pid that
// the destructor looks at.
extern char** environ;

namespace vorla::test {
namespace {

using namespace platform::database;

// The program running as a child process, with its standard output read through a pipe.
class Program {
public:
    // `wrapper` runs the program (prlimit with its options, say); standard error goes to
    // `errors` when given.
    explicit Program(std::vector<std::string> args, std::vector<std::string> wrapper = {},
                     const std::filesystem::path& errors = {}) {
        args.insert(args.begin(), VORLA_LEADERBOARD_PROGRAM);
        args.insert(args.begin(), wrapper.begin(), wrapper.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        EXPECT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = ::fdopen(out[0], "r");
    }
    ~Program() {
        if (pid_ > 0) kill(SIGKILL);
        if (stdout_) std::fclose(stdout_);
    }

    // Blocks until the program prints a line or ends. The newline is kept, and an empty string
    // means end of output.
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
        // The line looks like "VmHWM:    5120 kB": the label is six characters long, and stol
        // skips the blanks and stops at the unit. A process that is gone has no such line, which
        // gives -1.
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

    // Returns the raw wait status, to be taken apart with WIFEXITED, WEXITSTATUS or WIFSIGNALED.
    // Call it once per child: with the pid already at -1, waitpid would wait for any child at all.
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

    // Declared first, so the folder outlives the settings file opened inside it.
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
                {{ids.back() + "/Name", "P" + std::to_string(i)}, {ids.back() + "/Score", std::int64_t{-i - 1}}});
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
    // Counts whole pieces that were sent, without the head.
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
    // The kernel's peak never falls, so a later reading shows the floods' highest use even if the
    // memory was freed again.
    auto before = server.peak_kib();
    const std::size_t mib = 1 << 20;
    const std::string kib(1024, 'x');
    // One well-formed chunk: hexadecimal 10000 is 65536, the number of spaces that follow. No
    // zero-length chunk is ever sent, so the body has no end.
    std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    struct Case {
        const char* what;
        std::string head, piece;
        std::size_t total;
        const char* status;
    };
    // Sending stops at the first piece that reaches the total. For the gzip case, 409600 / 65536
    // is 6.25, so up to seven pieces go out and the whole body may be taken; then only the status
    // can pass the check.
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
        // A connection closed under a sending client can lose the reply, so an empty answer is
        // accepted here.
        if (!result.answer.empty()) {
            EXPECT_NE(result.answer.find(c.status), std::string::npos) << c.what << ": " << result.answer.substr(0, 80);
        }
    }
    auto grown_kib = server.peak_kib() - before;
    // The limit is 24 MiB, far below the 100 MiB and more of the three large floods, so holding
    // any one of them whole would show.
    EXPECT_LT(grown_kib, 24 * 1024) << "the floods made the server hold " << grown_kib << " KiB more";
    // And it still serves.
    auto c = client(port);
    EXPECT_FALSE(await_top(queue_, c->reference("Vorla/Users"), 40).fault);
}

std::string text_of_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Under a low hard limit on open files the connection limit is fitted to it, and said so,
// so that the last connections find descriptors rather than "Too many open files".
TEST_F(ProgramTest, TheConnectionLimitFitsTheOpenFileLimit) {
    auto db = (dir_ / "files.db").string();
    auto errors = dir_ / "errors.log";
    {
        Program server({"--db", db, "--port", "0", "--connections-per-address", "0"},
                       {"prlimit", "--nofile=200:200", "--"}, errors);
        int port = server.port();
        ASSERT_GT(port, 0);
        // Up to the fitted limit and past it: the server keeps descriptors for the ones it takes.
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 180; ++i) held.push_back(std::make_unique<RawConnection>(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held.erase(held.begin(), held.begin() + 10);                 // room for a player again
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // once the server has seen them close
        RawConnection c(port);
        c.send("GET /Vorla/Users/-NzAAAAAAAAAAAAAAAAA.json HTTP/1.1\r\nHost: x\r\n\r\n");
        auto answer = c.receive_until([](const std::string& t) { return !split_responses(t).empty(); });
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
        server.kill(SIGTERM);
    }
    auto log = text_of_file(errors);
    EXPECT_NE(log.find("open files: limit 200, hard limit 200; serving at most 136 connections, not the 10000 asked"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Too many open files"), std::string::npos) << log;
    {
        Program server({"--db", db, "--port", "0"}, {"prlimit", "--nofile=100:4000", "--"}, errors);
        ASSERT_GT(server.port(), 0);
        server.kill(SIGTERM);
    }
    log = text_of_file(errors);
    EXPECT_NE(log.find("open files: limit 4000 (raised from 100), hard limit 4000; serving at most 3936 connections"),
              std::string::npos)
        << log;
}

TEST_F(ProgramTest, ABadCommandLineOrStoreExitsWithAnError) {
    EXPECT_EQ(WEXITSTATUS(Program({"--port", "0"}).wait()), 2);
    std::filesystem::create_directories(dir_ / "folder");
    // A folder cannot be opened as a database file, so the command line is accepted and the store
    // fails: status 1, against 2 for the missing --db above.
    EXPECT_EQ(WEXITSTATUS(Program({"--db", (dir_ / "folder").string(), "--port", "0"}).wait()), 1);
}

} // namespace
} // namespace vorla::test
