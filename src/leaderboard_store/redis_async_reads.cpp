/*
 * Sends leaderboard reads and writes to Redis without holding the caller's thread. A public call
 * becomes a Read, which the Loop picked for the calling thread queues under a mutex before waking
 * its own thread. That thread wraps the Read in a Command, hands it to hiredis, polls the socket,
 * and drops the connection once the oldest command passes its deadline. Replies come through
 * on_reply to answer, which sends the next step of the call or tells the caller. Those callbacks
 * run on the loop's thread, so a slow one holds up the other calls on its connection.
 */
#include "leaderboard_store/redis_async_reads.h"
#include "leaderboard_store/redis_layout.h"

#include <fmt/format.h>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorla::leaderboard_store {
namespace {

using Clock = std::chrono::steady_clock;

// One read or write on its way: what to ask and whom to tell.
struct Read {
    enum class Kind { top, record, write };
    Kind kind = Kind::top;
    std::string app;
    std::string id;
    std::int64_t limit = 0;
    ReadDone done;
    std::optional<RecordWrite> write; // with `wrote`, for a write
    WriteDone wrote;
    std::vector<StoredRecord> top = {}; // a top read's records, while it asks which have replays
};

// Which command a call is at: a top read is a GET, and the script that rebuilds the kept
// top when it is missing, then the ids of the records with replays; a record read and a write
// name their scripts by digest, and send them whole when Redis has forgotten them.
// A new connection first selects its database and reads Redis's clock.
enum class Step { get_top, rebuild_top, top_replays, find, find_whole, write, write_whole, select_db, read_clock };

Step first_step(Read::Kind kind) {
    switch (kind) {
    case Read::Kind::top: return Step::get_top;
    case Read::Kind::record: return Step::find;
    case Read::Kind::write: return Step::write;
    }
    return Step::get_top;
}

ReadOutcome unavailable(std::string detail) { return {ReadOutcome::Status::unavailable, std::move(detail), {}}; }
ReadOutcome failed(std::string detail) { return {ReadOutcome::Status::failed, std::move(detail), {}}; }

std::string text_of(const redisReply* reply) { return std::string(reply->str, reply->len); }

std::vector<std::string> command_args(const Read& read, Step step, int db, std::int64_t deadline_us) {
    using namespace redis_layout;
    switch (step) {
    case Step::get_top: return {"GET", top_key(read.app)};
    // Sent whole at once: answer_error resends only find and write after NOSCRIPT, so a digest
    // here could end in a failure.
    case Step::rebuild_top: return rebuild_top_command(read.app, true);
    case Step::top_replays: return replay_ids_command(read.app);
    case Step::find: return find_command(read.app, read.id, false);
    case Step::find_whole: return find_command(read.app, read.id, true);
    case Step::write: return write_command(*read.write, false, deadline_us);
    case Step::write_whole: return write_command(*read.write, true, deadline_us);
    case Step::select_db: return {"SELECT", std::to_string(db)};
    case Step::read_clock: return {"TIME"};
    }
    return {};
}

} // namespace

struct RedisAsyncReads::Loop {
    // Held as hiredis's callback data from send until on_reply takes it back and deletes it;
    // in_flight keeps the same pointer without owning it.
    struct Command {
        Loop* loop;
        Read read;
        Step step;
        Clock::time_point deadline;
    };

    RedisAddress address;
    std::string url;
    std::chrono::milliseconds timeout;
    RedisSilence& silence;
    RedisClock& clock;
    int wake_fd = -1;

    std::mutex mutex; // guards the three below, shared with the callers' threads
    std::vector<Read> queued;
    // True from the first call queued until the loop takes the queue, so a burst of calls writes
    // to the descriptor once.
    bool woken = false;
    bool stopping = false;

    // The loop's thread alone touches these.
    redisAsyncContext* context = nullptr;
    bool want_read = false, want_write = false;
    std::string drop_reason;        // why the loop ended the connection, for the reads it fails
    std::string connect_problem;    // why connecting failed, for the rest of the reads taken with it
    std::deque<Command*> in_flight; // in the order sent, which is the order Redis answers
    std::thread thread;

    Loop(RedisAddress a, std::string u, std::chrono::milliseconds t, RedisSilence& s, RedisClock& c)
        : address(std::move(a)), url(std::move(u)), timeout(t), silence(s), clock(c),
          wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (wake_fd < 0) throw StoreError("cannot make an event descriptor for the Redis reads");
        thread = std::thread([this] { run(); });
    }

    ~Loop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
        thread.join();
        ::close(wake_fd);
    }

    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_fd, &one, sizeof one);
    }

    void submit(Read read) {
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                queued.push_back(std::move(read));
                if (!woken) wake();
                woken = true;
                return;
            }
        }
        finish(read, unavailable("the leaderboard store is stopping"));
    }

    void run() {
        pthread_setname_np(pthread_self(), "redis-calls");
        for (;;) {
            std::vector<Read> reads;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapped out so that the lock is not held while sending. A call queued after this
                // finds `woken` false and writes to the descriptor, so the poll below returns at
                // once.
                reads.swap(queued);
                woken = false;
            }
            connect_problem.clear();
            for (auto& read : reads) {
                const Step first = first_step(read.kind);
                send(std::move(read), first);
            }
            wait_and_handle();
            expire();
        }
        if (context) drop("the server is stopping");
        std::lock_guard lock(mutex);
        for (auto& read : queued) finish(read, unavailable("the leaderboard store is stopping"));
        queued.clear();
    }

    void wait_and_handle() {
        pollfd fds[2] = {{wake_fd, POLLIN, 0}, {-1, 0, 0}};
        if (context) {
            fds[1].fd = context->c.fd;
            fds[1].events = static_cast<short>((want_read ? POLLIN : 0) | (want_write ? POLLOUT : 0));
        }
        int wait_ms = -1;
        if (!in_flight.empty()) {
            // The front command has the earliest deadline, as each gets the same timeout in the
            // order sent. With 0.4 ms left, rounding down would give 0 and spin through polls
            // until the deadline; rounding up waits 1 ms. With nothing in flight the wait stays
            // -1, which has no end.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(in_flight.front()->deadline - Clock::now());
            wait_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        if (::poll(fds, 2, wait_ms) <= 0) return;
        if (fds[0].revents & POLLIN) {
            // Reading sets the counter back to 0, or poll would keep returning at once. It happens
            // before run takes the queue again, so a call that found `woken` true and wrote
            // nothing is still picked up.
            std::uint64_t count;
            [[maybe_unused]] auto got = ::read(wake_fd, &count, sizeof count);
        }
        // Errors and hang-ups go to the read handler too, where hiredis finds the failure and ends
        // the connection. That clears `context`, hence the second test before writing.
        if (context && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) redisAsyncHandleRead(context);
        if (context && (fds[1].revents & POLLOUT)) redisAsyncHandleWrite(context);
    }

    // The oldest read waited too long: Redis is frozen, or the network is. Ending the
    // connection fails every read on it; they would wait behind that one anyway.
    void expire() {
        if (context && !in_flight.empty() && Clock::now() >= in_flight.front()->deadline) {
            silence.saw_silence();
            drop(fmt::format("no answer within {} ms", timeout.count()));
        }
    }

    void drop(std::string reason) {
        // Set first, because redisAsyncFree runs on_reply for the commands in flight before it
        // returns, and they read the reason.
        drop_reason = std::move(reason);
        redisAsyncFree(context); // answers every command on it with no reply; clears `context`
        context = nullptr;
    }

    bool connect(std::string& problem) {
        // hiredis starts connecting and returns; commands wait in its buffer until the socket is
        // ready. A connection refused after that shows up as null replies in on_reply, not here.
        context = address.socket_path.empty() ? redisAsyncConnect(address.host.c_str(), address.port)
                                              : redisAsyncConnectUnix(address.socket_path.c_str());
        if (!context || context->err) {
            problem = fmt::format("Redis at {} cannot be reached: {}", url, context ? context->errstr : "no memory");
            if (context) redisAsyncFree(context);
            context = nullptr;
            return false;
        }
        context->ev.data = this;
        context->ev.addRead = [](void* self) { static_cast<Loop*>(self)->want_read = true; };
        context->ev.delRead = [](void* self) { static_cast<Loop*>(self)->want_read = false; };
        context->ev.addWrite = [](void* self) { static_cast<Loop*>(self)->want_write = true; };
        context->ev.delWrite = [](void* self) { static_cast<Loop*>(self)->want_write = false; };
        // hiredis calls this when it frees the connection, also when it does so by itself after an
        // error. The loop then keeps no dangling `context`, and the next send connects anew.
        context->ev.cleanup = [](void* self) {
            auto& loop = *static_cast<Loop*>(self);
            loop.want_read = loop.want_write = false;
            loop.context = nullptr;
        };
        want_read = want_write = false;
        if (address.socket_path.empty()) redisEnableKeepAlive(&context->c);
        // Redis runs a connection's commands in order, so SELECT is queued ahead of the call that
        // opened the connection. Database 0 needs none, being where a connection starts. These
        // Reads carry no callbacks, so finish tells nobody about them.
        if (address.db != 0) send({}, Step::select_db);
        send({}, Step::read_clock);
        return true;
    }

    void send(Read read, Step step) {
        if (auto refusal = silence.refusal(url)) return finish(read, unavailable(*refusal));
        // One attempt to connect for each batch of reads: a Redis that is down refuses the rest.
        if (!context && (!connect_problem.empty() || !connect(connect_problem)))
            return finish(read, unavailable(connect_problem));
        auto sent = Clock::now();
        // With a timeout of 1000 ms both here and in the clock, Redis may run a write up to 750 ms
        // after `sent`, while this side waits the full 1000. The deadline is 0, for none, until a
        // first TIME reply has come.
        auto args = command_args(read, step, address.db, clock.deadline_for(sent));
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        auto* command = new Command{this, std::move(read), step, sent + timeout};
        in_flight.push_back(command);
        if (redisAsyncCommandArgv(context, &Loop::on_reply, command, static_cast<int>(argv.size()), argv.data(),
                                  lengths.data()) == REDIS_OK)
            return;
        // hiredis did not take the command, so on_reply will not run for it: it comes off the
        // back, where it was just put, and is deleted here.
        in_flight.pop_back();
        std::unique_ptr<Command> lost(command);
        finish(lost->read,
               unavailable(fmt::format("Redis at {} cannot be reached: {}", url,
                                       context->errstr[0] ? context->errstr : "the connection is closing")));
    }

    // A write that could not be made is told as the blocking store tells it.
    static void finish(Read& read, ReadOutcome outcome) {
        if (read.kind != Read::Kind::write) {
            if (read.done) read.done(std::move(outcome));
            return;
        }
        if (!read.wrote) return;
        auto status =
            outcome.status == ReadOutcome::Status::unavailable ? WriteStatus::unavailable : WriteStatus::failed;
        read.wrote({status, std::move(outcome.detail)});
    }

    static void on_reply(redisAsyncContext* ac, void* raw, void* data) {
        // The reply stays hiredis's and is freed after this returns, so what a later step or the
        // caller needs must be copied out of it.
        std::unique_ptr<Command> command(static_cast<Command*>(data));
        auto& loop = *command->loop;
        auto at = std::find(loop.in_flight.begin(), loop.in_flight.end(), command.get());
        if (at != loop.in_flight.end()) loop.in_flight.erase(at);
        // No reply means the connection ended. hiredis's own error is used when it has one; after
        // drop it has none, and `drop_reason` says why.
        if (!raw) {
            auto why = ac->err && ac->errstr[0] ? std::string(ac->errstr) : loop.drop_reason;
            return finish(command->read, unavailable(fmt::format("Redis at {} cannot be reached: {}", loop.url, why)));
        }
        loop.answer(*command, static_cast<redisReply*>(raw));
    }

    void answer(Command& command, const redisReply* reply) {
        silence.saw_answer();
        if (reply->type == REDIS_REPLY_ERROR) return answer_error(command, text_of(reply));
        try {
            switch (command.step) {
            case Step::get_top:
                // A missing kept top is rebuilt by the script, which returns the same kind of
                // text, so both steps share the parsing below.
                if (reply->type == REDIS_REPLY_NIL) return send(std::move(command.read), Step::rebuild_top);
                [[fallthrough]];
            case Step::rebuild_top:
                if (reply->type != REDIS_REPLY_STRING)
                    return finish(command.read, failed("Redis gave an unexpected answer to a read"));
                command.read.top = redis_layout::read_top(std::string_view(reply->str, reply->len),
                                                          std::min(command.read.limit, redis_layout::kept_top));
                return send(std::move(command.read), Step::top_replays);
            case Step::top_replays:
                redis_layout::mark_replays(command.read.top, reply);
                return finish(command.read, found(std::move(command.read.top)));
            case Step::find:
            case Step::find_whole: {
                // A record that does not exist is a `found` outcome with an empty list, not a
                // failure.
                auto record = redis_layout::record_of(reply, command.read.id);
                return finish(command.read, found(record ? std::vector{*record} : std::vector<StoredRecord>{}));
            }
            case Step::write:
            case Step::write_whole:
                // If Redis's clock is set 10 s ahead, deadlines worked out from the old offset
                // have passed on arrival, and writes come back as late. The time in such a reply
                // corrects the offset for the next write.
                if (auto at = redis_layout::late_at(reply)) clock.saw(*at, Clock::now());
                if (command.read.wrote) command.read.wrote(redis_layout::write_result(reply));
                return;
            case Step::select_db: return;
            case Step::read_clock:
                if (auto now = redis_layout::micros_of_time(reply)) clock.saw(*now, Clock::now());
                return;
            }
        } catch (const StoreError& e) {
            // Turned into an outcome here, so that it does not unwind through hiredis's C code and
            // the caller still gets an answer.
            finish(command.read, failed(e.what()));
        }
    }

    void answer_error(Command& command, const std::string& error) {
        // NOSCRIPT means the script did not run, so sending a write again cannot make it twice.
        // The whole steps are not matched here, so a call is resent at most once.
        if (error.find("NOSCRIPT") != std::string::npos && (command.step == Step::find || command.step == Step::write))
            return send(std::move(command.read), command.step == Step::find ? Step::find_whole : Step::write_whole);
        if (redis_layout::is_passing(error))
            return finish(command.read, unavailable(fmt::format("Redis at {} is not ready: {}", url, error)));
        finish(command.read, failed(fmt::format("Redis at {} refused a command: {}", url, error)));
    }

    static ReadOutcome found(std::vector<StoredRecord> records) {
        return {ReadOutcome::Status::found, {}, std::move(records)};
    }
};

RedisAsyncReads::RedisAsyncReads(RedisStore& store, const RedisAddress& address, const std::string& url,
                                 std::chrono::milliseconds timeout, RedisSilence& silence, RedisClock& clock,
                                 std::size_t connections)
    : store_(store) {
    // At least one loop, so that loop_of_caller does not divide by zero. The loops share `silence`
    // and `clock`, and each connects only when it has a call to send.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, connections); ++i)
        loops_.push_back(std::make_unique<Loop>(address, url, timeout, silence, clock));
}

// Defined here because deleting a Loop needs its full type, which the header only declares.
RedisAsyncReads::~RedisAsyncReads() = default;

RedisAsyncReads::Loop& RedisAsyncReads::loop_of_caller() {
    // Threads are numbered as they first call; an event loop's requests then always share
    // one connection, and the event loops spread over the connections evenly.
    static std::atomic<std::size_t> next_caller{0};
    // With 4 connections, the sixth thread to call is number 5 and keeps to loop 1.
    thread_local const std::size_t caller = next_caller++;
    return *loops_[caller % loops_.size()];
}

void RedisAsyncReads::first_by_score(std::string_view app, std::int64_t limit, ReadDone done) {
    // The view is copied, as the caller's text may be gone by the time the loop sends the call.
    loop_of_caller().submit({Read::Kind::top, std::string(app), {}, limit, std::move(done), {}, {}});
}

void RedisAsyncReads::find(std::string_view app, std::string_view id, ReadDone done) {
    loop_of_caller().submit({Read::Kind::record, std::string(app), std::string(id), 0, std::move(done), {}, {}});
}

void RedisAsyncReads::write(RecordWrite write, WriteDone done) {
    // Until old boards are moved over, a write takes the way that moves them first.
    if (!store_.boards_moved()) return done(store_.write(write));
    // `app` and `id` stay empty, as command_args builds a write from the RecordWrite alone.
    loop_of_caller().submit({Read::Kind::write, {}, {}, 0, {}, std::move(write), std::move(done)});
}

} // namespace vorla::leaderboard_store
