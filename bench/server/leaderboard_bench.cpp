// Measures vorla-leaderboard over loopback with a full store: the top-40 query and the
// record read, from client threads that each keep one connection, as the game does.
//
//   leaderboard_bench [--records N] [--seconds S] [--clients C]
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "platform/database/push_id.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vorla;

struct Settings {
    int records = 100'000;
    double seconds = 5;
    int clients = 2;
};

// Arguments are taken in pairs of name and value. An unknown name is skipped with its value, and a
// last name without a value is ignored.
Settings read_settings(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--records") s.records = std::stoi(argv[i + 1]);
        else if (name == "--seconds") s.seconds = std::stod(argv[i + 1]);
        else if (name == "--clients") s.clients = std::stoi(argv[i + 1]);
    }
    return s;
}

// Fills the board in one batch and returns the ids, so that the clients ask for records that
// exist. The store is local and thus closed before main opens the server on the same file.
std::vector<std::string> seed(const std::filesystem::path& file, int records) {
    leaderboard_store::SqliteStore store(file);
    platform::database::PushIdGenerator ids;
    // The fixed seed gives every run the same scores.
    std::mt19937 random(42);
    std::vector<leaderboard_store::RecordWrite> writes;
    std::vector<std::string> made;
    for (int i = 0; i < records; ++i) {
        made.push_back(ids.next());
        // Scores are stored negated, so the ascending order of the query puts the best first. With
        // 100,000 records over 5000 values, about 20 players share each score.
        std::int64_t score = -static_cast<std::int64_t>(random() % 5000); // many ties, as real scores have
        // An install owns one record: each player its own token.
        writes.push_back({"Vorla", made.back(), "Player " + std::to_string(i), score, fmt::format("{:064d}", i)});
    }
    auto result = store.write_all(writes);
    if (result.status != leaderboard_store::WriteStatus::written) throw std::runtime_error("seeding failed");
    return made;
}

// Raw times are kept rather than summaries, because percentiles of separate threads cannot be
// combined afterwards.
struct Samples {
    std::vector<double> top, record; // microseconds
    long errors = 0;
};

Samples run_client(int port, const std::vector<std::string>& ids, Clock::time_point until, unsigned seed) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // The targets already carry their %22 escapes, so the path must go out as written.
    client.set_url_encode(false);
    std::mt19937 random(seed);
    Samples samples;
    // Top-40 queries and record reads take turns. The deadline is checked only between requests,
    // so the last one may end a little after it.
    for (bool top = true; Clock::now() < until; top = !top) {
        auto target = top ? std::string("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40")
                          : "/Vorla/Users/" + ids[random() % ids.size()] + ".json";
        auto start = Clock::now();
        auto response = client.Get(target);
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // A failed request is counted here and its time still goes into the samples.
        if (!response || response->status != 200) ++samples.errors;
        (top ? samples.top : samples.record).push_back(us);
    }
    return samples;
}

// Every top-40 read right after a save, so no reply can come from the server's cache.
Samples run_saves(int port, int rounds) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_url_encode(false);
    // One id and one token serve all rounds, so the first save creates the record and the later
    // ones update it.
    const std::string id = platform::database::PushIdGenerator().next();
    httplib::Headers headers{{"X-Vorla-Token", std::string(64, 'c')}};
    Samples samples; // `record` holds the saves here
    for (int i = 0; i < rounds; ++i) {
        // Doubled braces stand for literal ones. Round 7 sends a score of -7, and with 2000 rounds
        // no two saves carry the same score.
        auto body = fmt::format(R"({{"{0}/Name":"Bench","{0}/Score":{1}}})", id, -(i % 5000));
        auto start = Clock::now();
        auto saved = client.Patch("/Vorla/Users.json", headers, body, "application/json");
        // This one reading ends the save's time and starts the query's, so nothing between them
        // goes uncounted.
        auto middle = Clock::now();
        auto listed = client.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40");
        auto end = Clock::now();
        if (!saved || saved->status != 200 || !listed || listed->status != 200) ++samples.errors;
        samples.record.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        samples.top.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    return samples;
}

// The rank is rounded down: for 200 values p95 is 0.95 * 199 = 189.05, so index 189, and p100 is
// the largest. nth_element reorders `v`, which is why it is not const. No values give 0.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at];
}

// Takes a copy, since percentile reorders it. The samples are in microseconds, hence the division
// by 1000.
void report(const char* what, std::vector<double> v) {
    fmt::print("{:<14} {:>8}  p50 {:>7.3f} ms  p95 {:>7.3f} ms  p99 {:>7.3f} ms  max {:>7.3f} ms\n", what, v.size(),
               percentile(v, 50) / 1000, percentile(v, 95) / 1000, percentile(v, 99) / 1000, percentile(v, 100) / 1000);
}

} // namespace

int main(int argc, char** argv) {
    auto settings = read_settings(argc, argv);
    // The process id keeps runs at the same time in separate folders.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("vorla-bench-{}", ::getpid());
    std::filesystem::create_directories(dir);
    auto seeded_at = Clock::now();
    auto ids = seed(dir / "board.db", settings.records);
    fmt::print("seeded {} records in {:.2f} s\n", settings.records,
               std::chrono::duration<double>(Clock::now() - seeded_at).count());

    platform::NullLog log;
    server::ServerOptions options;
    options.address_requests_per_second = 0; // every client is on loopback
    // run_saves sends 2000 writes under one token as fast as it can, which a limit per token would
    // cut short.
    options.token_writes_per_minute = 0;
    server::LeaderboardServer leaderboard(dir / "board.db", log, options);
    // Port 0 lets the system choose a free port, and start returns the one it got.
    int port = leaderboard.start("127.0.0.1", 0);

    auto start = Clock::now();
    auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    // Sized before the threads start: each writes only its own slot, so no lock is needed as long
    // as the vector does not grow. The slots are read after the joins.
    std::vector<Samples> results(static_cast<std::size_t>(settings.clients));
    std::vector<std::thread> clients;
    for (int c = 0; c < settings.clients; ++c)
        clients.emplace_back([&, c] { results[static_cast<std::size_t>(c)] = run_client(port, ids, until, 7u + c); });
    for (auto& t : clients) t.join();
    // Taken after the joins, so requests that ran past the deadline are divided by the time they
    // really took.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    Samples all;
    for (auto& r : results) {
        all.top.insert(all.top.end(), r.top.begin(), r.top.end());
        all.record.insert(all.record.end(), r.record.begin(), r.record.end());
        all.errors += r.errors;
    }
    std::vector<double> both = all.top;
    both.insert(both.end(), all.record.begin(), all.record.end());
    fmt::print("{} client threads, {:.1f} s over loopback, {} records\n", settings.clients, elapsed, settings.records);
    report("top-40 query", all.top);
    report("record read", all.record);
    report("both", both);
    fmt::print("requests/s     {:.0f}   errors {}\n", static_cast<double>(both.size()) / elapsed, all.errors);

    // The other clients have finished by now, so the saves have the server to themselves.
    auto saves = run_saves(port, 2000);
    fmt::print("one client, each top-40 query right after a save:\n");
    report("save", saves.record);
    report("top-40 query", saves.top);
    all.errors += saves.errors;

    // The server is stopped before its database folder is removed.
    leaderboard.stop();
    std::filesystem::remove_all(dir);
    // One failed request in either part makes the exit status 1.
    return all.errors == 0 ? 0 : 1;
}
