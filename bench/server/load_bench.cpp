// The leaderboard under load: a board of many players, 90 % reads (the top 40, one record
// with its rank) and 10 % score writes from many keep-alive clients, new players arriving at
// a set rate, against the SQLite server and against 1, 2 and 4 instances over one Redis.
// redis-benchmark's ZRANGE and ZRANK on the same sorted set give the ceiling.
//
//   load_bench --program build/apps/vorla-leaderboard/vorla-leaderboard
//              [--players N] [--seconds S] [--clients 64,1024] [--instances 1,2,4]
//              [--new-players R] [--threads T] [--backends sqlite,redis] [--rate R[,R...]]
//
// Each configuration runs closed loop (throughput), then open loop at each --rate.
#include "leaderboard_store/sqlite_store.h"
#include "support/free_port.h"

#include <fmt/format.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <sstream>
#include <thread>

// Starts leaderboard servers as child processes, loads them over loopback and prints one table row
// of throughput, latency and CPU time for each run. For each backend, main seeds a store, then
// starts fresh servers over it for each combination of instance count, client count and rate, and
// passes them to measure. There, up to four threads run drive against the seeded players while the
// calling thread runs arrive for new ones, both until one shared deadline. Seeding has to come
// first, because drive picks its players and tokens from the seeded range. A single id counter
// runs on through all the runs, so a new player's id is not used twice.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace vorla;
using test::free_port;

struct Settings {
    std::string program;
    int players = 1'000'000;
    double seconds = 10;
    std::vector<int> clients = {64, 1024};
    std::vector<int> instances = {1, 2, 4};
    std::vector<std::string> backends = {"sqlite", "redis"};
    int new_players = 100;           // a second
    int threads = 4;                 // event loops per instance
    std::vector<double> rates = {0}; // offered requests a second, all connections together; 0: closed loop
};

// An empty text gives no parts, and a trailing comma adds none, but two commas in a row give an
// empty part between them.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

// std::stoi throws on a part that does not start with a number; the exception ends the program
// through main's handler.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> out;
    for (const auto& p : split(text)) out.push_back(std::stoi(p));
    return out;
}

Settings read_settings(int argc, char** argv) {
    Settings s;
    // Arguments are taken in pairs of name and value, so the loop stops when no value is left for
    // a name.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--program") s.program = value;
        else if (name == "--players") s.players = std::stoi(value);
        else if (name == "--seconds") s.seconds = std::stod(value);
        else if (name == "--clients") s.clients = numbers(value);
        else if (name == "--instances") s.instances = numbers(value);
        else if (name == "--new-players") s.new_players = std::stoi(value);
        else if (name == "--threads") s.threads = std::stoi(value);
        else if (name == "--backends") s.backends = split(value);
        else if (name == "--rate") {
            // The closed-loop run stays first whatever rates are given: "500,2000" becomes {0,
            // 500, 2000}.
            s.rates = {0};
            for (const auto& r : split(value)) s.rates.push_back(std::stod(r));
        }
    }
    if (s.program.empty()) throw std::runtime_error("--program PATH (the vorla-leaderboard program) is required");
    return s;
}

// Seeded players: player i has this id and token.
std::string player_id(int i) { return fmt::format("-Nb{:017d}", i); }
// Seeding and the later score writes both derive the token from the player's number, so a write
// carries the token its record was created with. Player 7 has 63 zeros and then a 7.
std::string player_token(int i) { return fmt::format("{:064d}", i); }

std::vector<leaderboard_store::RecordWrite> players(int from, int to) {
    // The batch's first number is the seed, so a batch has the same scores whichever thread makes
    // it and in whatever order. Batch size matters, though: player 1000 opens a batch when Redis
    // is seeded by thousands, but is deep inside the first batch for SQLite, and so gets another
    // score there.
    std::mt19937 random(static_cast<unsigned>(from));
    std::vector<leaderboard_store::RecordWrite> writes;
    for (int i = from; i < to; ++i)
        writes.push_back({"Vorla", player_id(i), fmt::format("Player {}", i),
                          -static_cast<std::int64_t>(random() % 100000), player_token(i)});
    return writes;
}

// A child process; its CPU time (all threads) is read from the kernel.
struct Child {
    // Above 0 while there is a process for the destructor to stop and reap; -1 otherwise.
    pid_t pid = -1;
    // The parent's end of the pipe from the child's stdout; null if that output is discarded.
    std::FILE* out = nullptr;

    // `args` is taken by value because argv holds pointers into its strings, which must stay in
    // place until the spawn call returns.
    Child(std::vector<std::string> args, bool read_stdout) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // posix_spawnp finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        int pipe_fds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (read_stdout) {
            if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
            // These actions run in the child before the program starts: the pipe's write end
            // becomes its stdout, and the read end, which belongs to the parent, is closed there.
            posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The p variant searches PATH for a name without a slash, so "redis-server" works as well
        // as a path to a built program.
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0]);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own copy of the write end. While it is open, reading the
        // pipe would not reach end of file after the child exits, and the loops that read until an
        // empty line would hang.
        if (read_stdout) {
            ::close(pipe_fds[1]);
            out = ::fdopen(pipe_fds[0], "r");
        }
    }
    // The signal goes first, since the wait blocks until the child has exited. The pipe is closed
    // last, so a child that still prints while shutting down has a reader.
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
    // Blocks until the child has written a line. The newline is kept, so a blank line is "\n" and
    // an empty string means end of output or no pipe. A line of more than 511 characters comes
    // back in pieces.
    std::string line() {
        char text[512] = {};
        return out && std::fgets(text, sizeof text, out) ? text : "";
    }
    // Has to be called before the child is reaped, as its /proc entry goes then.
    double cpu_seconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The second field is the command name in parentheses, which may itself hold spaces or a
        // ')'. Parsing therefore starts two characters after the last ')', at field 3.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        // Fields 14 and 15 are user and system time in clock ticks. With 100 ticks a second, 250
        // and 50 add up to 3.0 s.
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
};

// Whether the program's usage names `option`: the bench runs older builds beside newer ones.
bool accepts_option(const std::string& program, const std::string& option) {
    // The loop below ends at end of output, not at a blank line within the usage text. On an early
    // return the destructor stops the child if it is still printing.
    Child help({program, "--help"}, true);
    for (auto line = help.line(); !line.empty(); line = help.line())
        if (line.find(option) != std::string::npos) return true;
    return false;
}

// The servers are given port 0, so the real port has to be read from their output with port_of;
// that is why stdout is piped here.
std::unique_ptr<Child> start_instance(const Settings& s, const std::vector<std::string>& store) {
    std::vector<std::string> args = {s.program,
                                     "--port",
                                     "0",
                                     "--threads",
                                     std::to_string(s.threads),
                                     "--requests-per-second",
                                     "0",
                                     "--writes-per-minute",
                                     "0",
                                     "--connections-per-address",
                                     "0",
                                     "--max-connections",
                                     "20000"};
    // The new players all come from the bench's one address.
    static const bool limits_new_records = accepts_option(s.program, "--new-records-per-minute");
    // The static above is set on the first call, so the program is asked for its usage once and
    // not before each start. That holds because the program path stays the same for the whole
    // process.
    if (limits_new_records) args.insert(args.end(), {"--new-records-per-minute", "0"});
    args.insert(args.end(), store.begin(), store.end());
    return std::make_unique<Child>(args, true);
}

// Consumes the first line the server prints, so it works once for each instance and before
// anything else reads its output. The read also makes the caller wait until the server has
// reported its port.
int port_of(Child& instance) {
    auto line = instance.line();
    auto colon = line.find(':', line.find("listening on"));
    if (colon == std::string::npos) throw std::runtime_error("the server did not start: " + line);
    return std::stoi(line.substr(colon + 1));
}

// --- the load: keep-alive connections driven from epoll loops --------------------------

enum Kind { top, record, write, kinds };

// Has at most one request out at a time, so `kind` and `sent` are enough to file its answer. In
// the open loop a connection is in the schedule while idle and out of it while waiting.
struct Connection {
    int fd = -1;
    std::string in;
    Kind kind = top;
    bool waiting = false;     // a request is out and its answer not yet in
    Clock::time_point sent;   // when the request out was due (open loop) or sent (closed)
    Clock::time_point due;    // open loop: when the next request is due
    Clock::duration period{}; // open loop: time between this connection's requests
};

// Each load thread fills its own object and they are merged after the threads have joined, so no
// locking is needed. Latencies are in microseconds, one list for each Kind.
struct Samples {
    std::vector<float> us[kinds];
    // `requests` counts answers of whatever status. `errors` adds up answers other than 200,
    // failed sends and broken connections. `unanswered` ones have a latency sample but are not in
    // `requests`.
    long requests = 0, errors = 0, unanswered = 0;
    long reads = 0; // answered
    void add(const Samples& other) {
        unanswered += other.unanswered;
        reads += other.reads;
        for (int k = 0; k < kinds; ++k) us[k].insert(us[k].end(), other.us[k].begin(), other.us[k].end());
        requests += other.requests;
        errors += other.errors;
    }
};

int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("connect");
    // Turns off Nagle's algorithm, which may hold back a small segment until earlier data is
    // acknowledged and would add that delay to the measured latency.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Builds the raw HTTP text, as drive works on bare sockets. HTTP/1.1 keeps the connection open
// unless told otherwise, so no header asks for it. `players` must be above 0 because it is the
// divisor in the draw.
std::string request_text(Kind kind, int players, std::mt19937& random) {
    int i = static_cast<int>(random() % static_cast<unsigned>(players));
    if (kind == top) return "GET /Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40 HTTP/1.1\r\nHost: b\r\n\r\n";
    if (kind == record) return fmt::format("GET /Vorla/Users/{}.json HTTP/1.1\r\nHost: b\r\n\r\n", player_id(i));
    // Doubled braces are literal ones to fmt. The body has the form {"<id>/Score":-1234}, with a
    // score from 0 down to -99999, the same range as the seeded ones.
    auto body = fmt::format(R"({{"{}/Score":{}}})", player_id(i), -static_cast<int>(random() % 100000));
    return fmt::format(
        "PATCH /Vorla/Users.json HTTP/1.1\r\nHost: b\r\nX-Vorla-Token: {}\r\nContent-Length: {}\r\n\r\n{}",
        player_token(i), body.size(), body);
}

Kind pick(std::mt19937& random) {
    auto roll = random() % 100;
    // Rolls 0 to 9 write, 10 to 54 read the top and 55 to 99 read one record: 10, 45 and 45
    // percent.
    return roll < 10 ? write : roll < 55 ? top : record;
}

// A whole response in `in`: its status, and removes it; 0 while it is incomplete.
int take_response(std::string& in) {
    auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    auto at = in.find("Content-Length: ");
    // The header counts only if it stands before the blank line, so the same words in a body are
    // ignored; 16 is the length of "Content-Length: ". Without the header the body is taken as
    // empty.
    std::size_t length = at != std::string::npos && at < end ? std::stoul(in.substr(at + 16)) : 0;
    // With the headers ending at 100 and a body of 20 bytes, 124 bytes are needed, the 4 being the
    // blank line's "\r\n\r\n".
    if (in.size() < end + 4 + length) return 0;
    // In "HTTP/1.1 200 OK" the status starts at offset 9.
    int status = std::stoi(in.substr(9, 3));
    in.erase(0, end + 4 + length);
    return status;
}

// Closed loop (`rate` 0): each connection sends its next request as soon as the answer to
// the last one is in, which measures throughput. Open loop: the connections together offer
// `rate` requests a second, each on its own fixed schedule with a random phase; a request due
// while the connection still waits is sent when the answer comes, and every latency counts
// from the time the request was due, so a slow server cannot hide its queue. Requests still
// unanswered at the end count with the time they had waited so far.
Samples drive(const std::vector<int>& ports, int connections, double rate, int players, Clock::time_point until,
              unsigned seed) {
    std::mt19937 random(seed);
    int loop = ::epoll_create1(0);
    // Sized once and not resized afterwards, since epoll and the schedule both hold pointers to
    // its elements.
    std::vector<Connection> all(static_cast<std::size_t>(connections));
    Samples samples;
    bool open = rate > 0;
    using Due = std::pair<Clock::time_point, Connection*>;
    // std::greater turns the queue into a min-heap, so top() is the connection due soonest.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> schedule; // idle connections by due time
    // `due` becomes the start of the latency measurement, even when the bytes go out later. The
    // caller must make sure that no request is out on the connection.
    auto send_next = [&](Connection& c, Clock::time_point due) {
        c.kind = pick(random);
        auto text = request_text(c.kind, players, random);
        c.sent = due;
        c.waiting = true;
        // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return;
        // otherwise SIGPIPE would end the bench.
        if (::send(c.fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) ++samples.errors;
    };
    auto start = Clock::now();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto& c = all[i];
        // Connections go round the instances in turn: with two ports, connections 0, 1 and 2 go to
        // the first, the second and the first.
        c.fd = connect_to(ports[i % ports.size()]);
        epoll_event event{EPOLLIN, {.ptr = &c}};
        ::epoll_ctl(loop, EPOLL_CTL_ADD, c.fd, &event);
        if (!open) continue;
        // One connection's share of the rate: 256 connections offering 1000 requests a second send
        // one each 0.256 s.
        c.period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(connections / rate));
        // The random phase spreads the first requests over one whole period; with equal phases the
        // connections would send in bursts.
        c.due = start + std::chrono::duration_cast<Clock::duration>(
                            c.period * std::uniform_real_distribution<double>(0, 1)(random));
        schedule.emplace(c.due, &c);
    }
    // Sending starts after the last connection is made, so connecting the others does not count
    // towards the first requests' latency.
    if (!open)
        for (auto& c : all) send_next(c, Clock::now());
    epoll_event events[256];
    char buffer[65536];
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        while (!schedule.empty() && schedule.top().first <= now) {
            auto& c = *schedule.top().second;
            schedule.pop();
            send_next(c, c.due);
            // Advances from the due time and not from now, so a late send does not shift the later
            // ones and the offered rate holds. The connection returns to the schedule when its
            // answer is in.
            c.due += c.period;
        }
        // Sleeps until the next due time or the end, whichever is sooner. The result is raised to
        // zero because a due time may have passed since `now` was read. In the closed loop the
        // schedule is empty and answers do the waking.
        auto wait = std::min(until, schedule.empty() ? until : schedule.top().first) - now;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, Clock::duration::zero())).count();
        // epoll_pwait2 takes a timespec, so waits shorter than epoll_wait's millisecond are kept:
        // 1.5 s becomes 1 s and 500,000,000 ns.
        timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        int n = ::epoll_pwait2(loop, events, 256, &timeout, nullptr);
        for (int e = 0; e < n; ++e) {
            auto& c = *static_cast<Connection*>(events[e].data.ptr);
            auto got = ::recv(c.fd, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection, a negative value an error. The
            // connection gets no more events and sends nothing further; in the open loop, a
            // request lost with it is still counted after the loop, because `waiting` stays set.
            if (got <= 0) {
                ++samples.errors;
                ::epoll_ctl(loop, EPOLL_CTL_DEL, c.fd, nullptr);
                continue;
            }
            c.in.append(buffer, static_cast<std::size_t>(got));
            // An answer may arrive over several reads, so bytes collect in `in` until
            // take_response finds a whole one; its 0 ends the loop.
            while (int status = take_response(c.in)) {
                auto answered = Clock::now();
                samples.us[c.kind].push_back(std::chrono::duration<float, std::micro>(answered - c.sent).count());
                ++samples.requests;
                samples.reads += c.kind != write;
                samples.errors += status != 200;
                c.waiting = false;
                if (!open) {
                    send_next(c, answered);
                } else if (c.due <= answered) {
                    // A request due at 100 ms whose connection is free at 130 ms goes out then,
                    // already 30 ms old. When several are overdue, one goes out with each answer
                    // until the connection has caught up.
                    send_next(c, c.due); // it was due while this connection waited
                    c.due += c.period;
                } else {
                    schedule.emplace(c.due, &c);
                }
            }
        }
    }
    auto end = Clock::now();
    // Without these samples the slowest requests would be missing from the open-loop figures. The
    // closed loop adds none.
    for (auto& c : all) {
        if (open && c.waiting) {
            samples.us[c.kind].push_back(std::chrono::duration<float, std::micro>(end - c.sent).count());
            ++samples.unanswered;
        }
        // c.due already points past the request that is out. With a 10 ms period, a request due at
        // 100 and the end at 125, the one out counts 25 ms above, and those due at 110 and 120
        // count 15 and 5 here.
        for (; open && c.due <= end; c.due += c.period) { // due behind the one out, never sent
            samples.us[c.kind].push_back(std::chrono::duration<float, std::micro>(end - c.due).count());
            ++samples.unanswered;
        }
        ::close(c.fd);
    }
    ::close(loop);
    return samples;
}

// New players at `per_second`: each connects, saves its first score, reads the top and its
// record, as the game's first launch does.
Samples arrive(const std::vector<int>& ports, int per_second, Clock::time_point until, std::atomic<int>& next_id) {
    // Players are handled one after another on the calling thread, so the rate is an upper bound:
    // if one takes longer than the period, sleep_until returns at once for those that are behind.
    // Latency here runs from the start of each call, not from the due time.
    Samples samples;
    if (per_second <= 0) return samples;
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
    auto at = Clock::now();
    for (int n = 0; at < until; ++n, at += period) {
        std::this_thread::sleep_until(at);
        // The counter starts after the seeded ids and is shared by all runs, so the write below
        // creates a record instead of changing one.
        int i = next_id++;
        httplib::Client c("127.0.0.1", ports[static_cast<std::size_t>(n) % ports.size()]);
        // The paths are already percent-encoded (%22 is a quote), so the client must leave them as
        // they are.
        c.set_url_encode(false);
        c.set_read_timeout(std::chrono::seconds(5));
        // A call without any response counts as a request and as an error. Keep-alive is not
        // turned on, so by the library's default each of the three calls opens its own connection,
        // and its time includes connecting.
        auto timed = [&](Kind kind, auto call) {
            auto start = Clock::now();
            auto r = call();
            samples.us[kind].push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
            ++samples.requests;
            samples.errors += !r || r->status != 200;
        };
        auto body = fmt::format(R"({{"{0}/Name":"New {1}","{0}/Score":0}})", player_id(i), i);
        timed(write, [&] {
            return c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", player_token(i)}}, body, "application/json");
        });
        timed(top, [&] { return c.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40"); });
        timed(record, [&] { return c.Get("/Vorla/Users/" + player_id(i) + ".json"); });
    }
    return samples;
}

// `p` runs from 0 to 100, and the result is in milliseconds. The index is rounded down: for 200
// samples p 99 is index 197, and p 100 is the last, the maximum. nth_element reorders the caller's
// vector, which does not affect later calls on it. An empty vector gives 0.
double percentile(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at] / 1000.0;
}

// User and system time of all threads in this process, which is the cost of generating the load.
double own_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
    std::string backend;
    int instances, clients;
    double rate; // 0: closed loop
};

// The servers must be freshly started, as port_of reads their first output line, and they must
// live until the second CPU reading. `redis` is null for SQLite.
void measure(const Settings& s, const Run& run, std::vector<std::unique_ptr<Child>>& servers, Child* redis,
             std::atomic<int>& next_id) {
    std::vector<int> ports;
    for (auto& server : servers) ports.push_back(port_of(*server));
    // Sums the CPU time used so far by the servers and Redis. It is called before and after the
    // load, and the difference is the run's cost, so Redis's time for seeding and earlier runs
    // drops out.
    auto cpu_before = [&] {
        double total = 0;
        for (auto& server : servers) total += server->cpu_seconds();
        return total + (redis ? redis->cpu_seconds() : 0);
    };
    double store_cpu = cpu_before(), client_cpu = own_cpu_seconds();
    auto start = Clock::now();
    auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
    // One loop for each 64 clients, from 1 to 4: 64 clients use 1, 128 use 2, 1024 use 4. Clients
    // and rate are divided among them, so 1024 clients at 2000 a second become four loops of 256
    // connections and 500 a second.
    int loops = std::min(4, std::max(1, run.clients / 64));
    // Sized before the threads start; each writes its own slot, so the vector needs no lock.
    std::vector<Samples> parts(static_cast<std::size_t>(loops));
    std::vector<std::thread> threads;
    for (int l = 0; l < loops; ++l)
        threads.emplace_back([&, l] {
            parts[static_cast<std::size_t>(l)] =
                drive(ports, run.clients / loops, run.rate / loops, s.players, until, 7u + static_cast<unsigned>(l));
        });
    // Runs on this thread alongside the load and returns after the same deadline.
    Samples newcomers = arrive(ports, s.new_players, until, next_id);
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Samples load;
    for (auto& p : parts) load.add(p);
    store_cpu = cpu_before() - store_cpu;
    client_cpu = own_cpu_seconds() - client_cpu;
    std::vector<float> reads = load.us[top];
    reads.insert(reads.end(), load.us[record].begin(), load.us[record].end());
    std::vector<float> all = reads;
    all.insert(all.end(), load.us[write].begin(), load.us[write].end());
    auto new_reads = newcomers.us[top];
    new_reads.insert(new_reads.end(), newcomers.us[record].begin(), newcomers.us[record].end());
    // Covers the load connections alone. New players have their own columns, where their requests
    // are divided by 3 because each makes three. The CPU time per request counts both groups: 2 s
    // over 100,000 requests is 20 us.
    double rate = static_cast<double>(load.requests) / elapsed;
    auto mode = run.rate > 0 ? fmt::format("open {:.0f}/s", run.rate) : std::string("closed");
    fmt::print(
        "| {} | {} | {} | {} | {:.0f} | {:.0f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {} | {:.2f} | "
        "{:.1f} / {:.1f} | {:.0f} |\n",
        run.backend, run.instances, run.clients, mode, rate, static_cast<double>(load.reads) / elapsed,
        percentile(reads, 50), percentile(reads, 99), percentile(reads, 100), percentile(all, 99),
        percentile(load.us[write], 99), newcomers.requests / 3, percentile(new_reads, 100), store_cpu, client_cpu,
        load.requests + newcomers.requests ? store_cpu * 1e6 / static_cast<double>(load.requests + newcomers.requests)
                                           : 0.0);
    if (load.errors + newcomers.errors) fmt::print("   ({} errors)\n", load.errors + newcomers.errors);
    if (load.unanswered)
        fmt::print("   ({} requests due but unanswered at the end, counted as waiting until then)\n", load.unanswered);
    // Lets each row appear as soon as its run is done, even when the output goes to a file or a
    // pipe.
    std::fflush(stdout);
}

// Seeds Redis through the program under test, so the board is laid out as that build lays it
// out (builds differ in how a score's member reads), on keep-alive connections from threads.
void seed_through(const Settings& s, const std::string& url) {
    // Lives until this function returns, so the seeding server is stopped before the measured ones
    // start.
    auto instance = start_instance(s, {"--redis", url});
    int port = port_of(*instance);
    // Threads claim blocks of 1000 players by adding to `next`. With 2500 players the blocks start
    // at 0, 1000 and 2000, the last one cut to 500, and a thread stops when its block starts
    // beyond the end.
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            for (int from = next.fetch_add(1000); from < s.players; from = next.fetch_add(1000))
                for (const auto& w : players(from, std::min(s.players, from + 1000))) {
                    auto body = fmt::format(R"({{"{0}/Name":"{1}","{0}/Score":{2}}})", w.id, *w.name, *w.score);
                    auto r = c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", w.token}}, body, "application/json");
                    if (!r || r->status != 200) ++failed;
                }
        });
    for (auto& t : threads) t.join();
    // Failures are counted in the threads and thrown here after the join, because an exception
    // leaving a thread's function would end the program without main's message.
    if (failed) throw std::runtime_error(fmt::format("seeding Redis failed for {} players", failed.load()));
}

// redis-benchmark's rate for one command against the same Redis.
double redis_benchmark(int port, int clients, const std::vector<std::string>& command) {
    std::vector<std::string> args = {
        "redis-benchmark", "-p", std::to_string(port), "-c", std::to_string(clients), "-n", "400000", "--csv"};
    args.insert(args.end(), command.begin(), command.end());
    Child bench(args, true);
    double rate = 0;
    for (auto line = bench.line(); !line.empty(); line = bench.line()) {
        // In the CSV the first `","` separates the command from its rate, so the number starts
        // three characters on and stod stops at its closing quote. The header line, which begins
        // with "test", is skipped.
        auto first = line.find("\",\"");
        if (first != std::string::npos && line.rfind("\"test\"", 0) != 0) rate = std::stod(line.substr(first + 3));
    }
    ::waitpid(bench.pid, nullptr, 0);
    // The process is already reaped, so its pid must not be signalled by the destructor: the
    // system may have given it to another process.
    bench.pid = -1;
    return rate;
}

} // namespace

int main(int argc, char** argv) try {
    auto s = read_settings(argc, argv);
    // The pid in the name keeps the files of two benches running at once apart.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("vorla-load-{}", ::getpid());
    std::filesystem::create_directories(dir);
    std::atomic<int> next_id{s.players};
    fmt::print("{} players, {} s a run, {} new players a second, {} event loops an instance, {} cores\n\n", s.players,
               s.seconds, s.new_players, s.threads, std::thread::hardware_concurrency());
    fmt::print(
        "| backend | instances | clients | load | requests/s | reads/s | read p50 ms | read p99 ms | read max ms "
        "| all p99 ms | write p99 ms | new players | new-player read max ms | CPU s servers+Redis / clients "
        "| CPU us a request |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& backend : s.backends) {
        auto seeded_at = Clock::now();
        // One Redis serves all the runs of this backend, so the players added by one run are still
        // on the board for the next. It is stopped at the end of the backend's turn.
        std::unique_ptr<Child> redis;
        std::vector<std::string> store;
        int redis_port = 0;
        if (backend == "redis") {
            redis_port = free_port();
            redis =
                std::make_unique<Child>(std::vector<std::string>{"redis-server", "--port", std::to_string(redis_port),
                                                                 "--bind", "127.0.0.1", "--save", "", "--appendonly",
                                                                 "no", "--dir", dir.string(), "--maxclients", "20000"},
                                        false);
            // Gives Redis time to start listening, since nothing here waits for its output.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            auto url = fmt::format("redis://127.0.0.1:{}", redis_port);
            seed_through(s, url);
            store = {"--redis", url};
        } else {
            // The seeder is destroyed at the end of this branch, before a server opens the same
            // file.
            leaderboard_store::SqliteStore seeder(dir / "board.db");
            for (int from = 0; from < s.players; from += 100000)
                if (seeder.write_all(players(from, std::min(s.players, from + 100000))).status !=
                    leaderboard_store::WriteStatus::written)
                    throw std::runtime_error("seeding SQLite failed");
            store = {"--db", (dir / "board.db").string()};
        }
        fmt::print("| {} seeded in {:.1f} s |\n", backend,
                   std::chrono::duration<double>(Clock::now() - seeded_at).count());
        // SQLite runs with one instance whatever --instances says.
        for (int instances : backend == "redis" ? s.instances : std::vector<int>{1})
            for (int clients : s.clients) {
                for (double rate : s.rates) {
                    // Each rate gets new processes, whose startup line is still unread for
                    // port_of. They are stopped when the vector goes out of scope, so the next run
                    // does not compete with them.
                    std::vector<std::unique_ptr<Child>> servers;
                    for (int i = 0; i < instances; ++i) servers.push_back(start_instance(s, store));
                    measure(s, {backend, instances, clients, rate}, servers, redis.get(), next_id);
                }
            }
        if (redis)
            for (int clients : s.clients) {
                // ZRANGE's bounds are inclusive, so 0 to 39 are the 40 entries of the top read.
                // The plain mean of the two rates fits the load, where both kinds of read are
                // equally frequent.
                auto zrange = redis_benchmark(redis_port, clients, {"ZRANGE", "vorla:{Vorla}:scores", "0", "39"});
                auto zrank = redis_benchmark(redis_port, clients, {"ZRANK", "vorla:{Vorla}:scores", player_id(12345)});
                fmt::print("| redis-benchmark | | {} | ZRANGE 0 39: {:.0f}/s, ZRANK: {:.0f}/s, mean {:.0f}/s |\n",
                           clients, zrange, zrank, (zrange + zrank) / 2);
            }
    }
    // By now the servers and Redis, which work in this directory, have been stopped.
    std::filesystem::remove_all(dir);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "load_bench: %s\n", e.what());
    return 1;
}
