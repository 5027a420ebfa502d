/*
 * Answers database requests from a local store through the tree service, with no network or worker
 * thread. The work is finished before update() or read() returns, but its outcome is posted to the
 * main-thread queue, so a completion does not run inside the call that issued it.
 */
#include "platform/database/embedded_client.h"
#include "leaderboard_store/sqlite_store.h"
#include "leaderboard_store/tree_service.h"
#include "platform/database/reply_outcome.h"

#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

namespace vorla::platform::database {

EmbeddedClient::EmbeddedClient(const std::filesystem::path& file, MainThreadQueue& queue, SettingsStore& settings,
                               Log& log)
    : DatabaseClient(settings), queue_(queue) {
    try {
        store_ = std::make_unique<leaderboard_store::SqliteStore>(file);
        // The service works on the store by reference; being declared after it, it is destroyed
        // first. Requests test this pointer to learn whether opening succeeded.
        tree_ = std::make_unique<leaderboard_store::TreeService>(*store_);
    } catch (const leaderboard_store::StoreError& e) {
        open_error_ = e.what();
        log.write(open_error_);
    }
}

// Defined here because the header only forward-declares the types its unique_ptrs delete.
EmbeddedClient::~EmbeddedClient() = default;

void EmbeddedClient::update(const std::string& path, ChildValues values, WriteCompletion done) {
    queue_.expect();
    auto outcome = tree_ ? write_outcome(tree_->update(path, update_body(values), token()))
                         : WriteOutcome{Fault{open_error_, Fault::Kind::broken}};
    queue_.post([done = std::move(done), outcome = std::move(outcome)] { done(outcome); }, true);
}

void EmbeddedClient::read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) {
    queue_.expect();
    std::optional<leaderboard_store::ChildQuery> store_query;
    // The store has its own query type, so the fields are copied over; the original query still
    // goes to read_outcome() for ordering.
    if (query) store_query = leaderboard_store::ChildQuery{query->order_by_child, query->limit_to_first};
    auto outcome = tree_ ? read_outcome(tree_->read(path, store_query), path, query)
                         : ReadOutcome{Fault{open_error_, Fault::Kind::broken}, {}};
    queue_.post([done = std::move(done), outcome = std::move(outcome)] { done(outcome); }, true);
}

} // namespace vorla::platform::database
