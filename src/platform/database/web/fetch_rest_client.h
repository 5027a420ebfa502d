#pragma once
#include "platform/database/database_client.h"
#include "platform/database/rest_protocol.h"

#include <memory>
#include <optional>
#include <string>

namespace vorla::leaderboard_store {
struct Reply;
}

namespace vorla::platform::database {

using leaderboard_store::Reply;

// The database over the browser's fetch, in the same JSON-tree REST convention as the
// desktop client (PATCH <path>.json, GET <path>.json with orderBy and limitToFirst), with its
// timeouts, its limit on requests in flight and its fault texts. Completions go through
// the main-thread queue, announced with expect() when the request is issued.
class FetchRestClient final : public DatabaseClient {
public:
    FetchRestClient(const DatabaseConfig& config, MainThreadQueue& queue, SettingsStore& settings, Log& log);
    // Answers that arrive after the client is gone are dropped.
    ~FetchRestClient() override;

    void update(const std::string& path, ChildValues values, WriteCompletion done) override;
    void read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) override;
    // Listens to the page's online event.
    void on_network_back(std::function<void()> handler) override;

    struct Exchange;

private:
    static void online(FetchRestClient* self);

    void issue(bool patch, const std::string& target, std::string body, std::string token,
               std::function<void(std::optional<Reply>, Fault fault)> finish);

    MainThreadQueue& queue_;
    DatabaseConfig config_;
    std::optional<rest::ServerUrl> url_;
    std::string url_problem_;
    // Shared with the requests in flight, so an answer after the client is gone is dropped.
    std::shared_ptr<std::size_t> in_flight_;
    int online_listener_ = 0;
};

} // namespace vorla::platform::database
