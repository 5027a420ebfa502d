#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/tree_path.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorla::leaderboard_store {

class RecordStore;

// The answer to one request on the tree: an HTTP-style status and a JSON body, which is
// {"error": "..."} whenever the status is 400 or more.
struct Reply {
    int status = 200;
    nlohmann::ordered_json body;

    static Reply error(int status, std::string message);
    bool ok() const { return status >= 200 && status < 300; }
};

// A reply as the text sent over HTTP.
struct TextReply {
    int status = 200;
    std::string text;
};

// The reply's body as compact JSON; stray bytes in stored text are replaced, not thrown.
std::string text_of(const Reply& reply);

// The leaderboard as a JSON tree, in the REST convention both clients speak: multi-path
// updates of a record's "Name" and "Score", a list ordered by "Score" and limited, and a
// record read. Every rule a client's request must meet is checked here, so the embedded
// store and the server refuse the same things with the same words.
class TreeService {
public:
    explicit TreeService(RecordStore& store) : store_(store) {}

    // `body` maps paths relative to `path` to values: "<id>/Name" at <app>/Users, "Name" at
    // <app>/Users/<id>. `token` is the writing install's token.
    Reply update(std::string_view path, const nlohmann::ordered_json& body, std::string_view token);

    // update() in two steps, so a caller can hold back a write that meets every rule (a
    // rate limit) before it reaches the store: the write, or the refusal.
    std::variant<RecordWrite, Reply> check_update(std::string_view path, const nlohmann::ordered_json& body,
                                                  std::string_view token) const;
    // `outcome`, when given, gets what the store said.
    Reply commit(const RecordWrite& write, const nlohmann::ordered_json& body, WriteResult* outcome = nullptr);
    // The reply commit() gives, for a write the store has answered elsewhere.
    static Reply written(const WriteResult& result, const nlohmann::ordered_json& body);

    // A record, or with a query the first records of a collection in order, or the replay of
    // a record in the first rules::watchable_rank (null for any other).
    Reply read(std::string_view path, const std::optional<ChildQuery>& query);
    // read() as the text text_of() makes of its reply, written without the JSON tree.
    TextReply read_text(std::string_view path, const std::optional<ChildQuery>& query);
    // read_text() on reads that answer later: `done` gets the same text, at once for a
    // refusal, else from the thread `reads` answers on.
    void read_text(std::string_view path, const std::optional<ChildQuery>& query, AsyncReads& reads,
                   std::function<void(TextReply)> done);

private:
    // What a read found: a refusal, the first records of a collection, or one record or none.
    struct FoundReplay {
        std::optional<std::string> text;
    };
    using Found = std::variant<Reply, std::vector<StoredRecord>, std::optional<StoredRecord>, FoundReplay>;
    Found fetch(std::string_view path, const std::optional<ChildQuery>& query);

    RecordStore& store_;
};

} // namespace vorla::leaderboard_store
