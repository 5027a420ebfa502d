#include "server/connection_guard.h"
#include "server/client_address.h"

#include <sys/socket.h>

namespace vorla::server {

struct ConnectionGuard::Entry {
    std::string client;
    int socket = -1;
    std::atomic<std::int64_t> waiting_since{0}; // ns on the steady clock
    std::atomic<bool> reading{true};            // waiting for a request, or reading one
    bool shut = false;                          // under the guard's lock
};

namespace {

std::int64_t ticks(ConnectionGuard::Clock::time_point t) { return t.time_since_epoch().count(); }

void shut(ConnectionGuard::Entry& entry);

} // namespace

ConnectionGuard::ConnectionGuard(Settings settings) : settings_(settings) {}

ConnectionGuard::~ConnectionGuard() { stop(); }

void ConnectionGuard::start() {
    std::lock_guard lock(mutex_);
    if (watcher_.joinable()) return;
    stopping_ = false;
    watcher_ = std::thread([this] { watch(); });
}

void ConnectionGuard::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

bool ConnectionGuard::admit(const sockaddr* address) {
    auto client = address_key(address);
    std::lock_guard lock(mutex_);
    if (settings_.per_client > 0) {
        auto it = per_client_.find(client);
        if (it != per_client_.end() && it->second.size() >= settings_.per_client) return false;
    }
    if (entries_.size() < settings_.max_connections) return true;
    return make_room(client, Clock::now());
}

ConnectionGuard::Entry* ConnectionGuard::opened(const sockaddr* address, int socket) {
    auto* entry = new Entry;
    entry->client = address_key(address);
    entry->socket = socket;
    entry->waiting_since = ticks(Clock::now());
    std::lock_guard lock(mutex_);
    entries_.insert(entry);
    per_client_[entry->client].insert(entry);
    return entry;
}

void ConnectionGuard::closed(Entry* entry) {
    if (!entry) return;
    {
        std::lock_guard lock(mutex_);
        entries_.erase(entry);
        auto it = per_client_.find(entry->client);
        if (it != per_client_.end() && it->second.erase(entry) && it->second.empty()) per_client_.erase(it);
    }
    delete entry;
}

void ConnectionGuard::request_read(Entry* entry) {
    if (entry) entry->reading = false;
}

void ConnectionGuard::waiting(Entry* entry) {
    if (!entry) return;
    entry->waiting_since = ticks(Clock::now());
    entry->reading = true;
}

std::size_t ConnectionGuard::open() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

namespace {

void shut(ConnectionGuard::Entry& entry) {
    // The library still owns the socket: it closes it once it sees the end.
    ::shutdown(entry.socket, SHUT_RDWR);
    entry.shut = true;
}

} // namespace

bool ConnectionGuard::room_from_the_heaviest(const std::string& client) {
    auto mine = per_client_.find(client);
    std::size_t held = mine == per_client_.end() ? 0 : mine->second.size();
    const std::unordered_set<Entry*>* heaviest = nullptr;
    for (const auto& [_, entries] : per_client_)
        if (!heaviest || entries.size() > heaviest->size()) heaviest = &entries;
    // Giving one up must leave the heaviest holding no fewer than the newcomer then does.
    if (!heaviest || heaviest->size() <= held + 1) return false;
    Entry* oldest = nullptr;
    for (auto* entry : *heaviest)
        if (!entry->shut && entry->reading && (!oldest || entry->waiting_since.load() < oldest->waiting_since.load()))
            oldest = entry;
    if (!oldest) return false;
    shut(*oldest);
    ++closed_for_room_;
    return true;
}

bool ConnectionGuard::make_room(const std::string& client, Clock::time_point now) {
    if (room_from_the_heaviest(client)) return true;
    // Only a connection that has waited a good part of its deadline gives way: a burst of new
    // connections must not close each other as they open.
    auto oldest_allowed = ticks(now - settings_.request_deadline / 4);
    Entry* oldest = nullptr;
    for (auto* entry : entries_) {
        if (entry->shut || !entry->reading) continue;
        auto since = entry->waiting_since.load();
        if (since <= oldest_allowed && (!oldest || since < oldest->waiting_since.load())) oldest = entry;
    }
    if (!oldest) return false;
    shut(*oldest);
    ++closed_for_room_;
    return true;
}

void ConnectionGuard::watch() {
    std::unique_lock lock(mutex_);
    auto period = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100), settings_.request_deadline / 4);
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
        auto late = ticks(Clock::now() - settings_.request_deadline);
        for (auto* entry : entries_) {
            if (entry->shut || !entry->reading || entry->waiting_since.load() > late) continue;
            shut(*entry);
            ++closed_late_;
        }
    }
}

} // namespace vorla::server
