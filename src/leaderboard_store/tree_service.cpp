/*
 * Answers reads and writes of the leaderboard addressed by path. A path is first parsed into a
 * variant, and what it holds decides which checks and which store call follow; a request that
 * fails a check becomes an error reply before the store is asked. A write goes through
 * check_update() and then commit(). The two blocking reads share fetch() and differ only in how
 * they render what it found, while the read with a callback makes the same checks itself and
 * renders a ReadOutcome. The service holds nothing but a reference to the store.
 */
#include "leaderboard_store/tree_service.h"
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/record_update.h"
#include "leaderboard_store/reply_text.h"
#include "leaderboard_store/rules.h"

#include <fmt/format.h>

namespace vorla::leaderboard_store {
namespace {

// As reply_text writes it: a list's records also say whether their replays can be read.
nlohmann::ordered_json record_json(const StoredRecord& record, bool listed) {
    // An ordered object keeps its keys as inserted, so the name comes first when there is one. A
    // record without a name has no such key, rather than a null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (record.name) json[rules::name_field] = *record.name;
    json[rules::score_field] = record.score;
    json[rules::rank_field] = record.rank;
    if (listed) json[rules::has_replay_field] = record.has_replay;
    return json;
}

// A path no client may use gives 400, a well-formed one where nothing lives 404.
std::optional<Reply> path_refusal(const TreePath& target) {
    if (auto* bad = std::get_if<BadPath>(&target)) return Reply::error(400, bad->reason);
    if (auto* unknown = std::get_if<UnknownPath>(&target)) return Reply::error(404, unknown->reason);
    return std::nullopt;
}

// Looks only at the token's presence and shape. Whether it owns the record is the store's answer,
// which comes back as not_owner and gives 403 instead of 401.
std::optional<Reply> token_refusal(std::string_view token) {
    if (token.empty()) return Reply::error(401, "a write needs the install token");
    if (!rules::is_token_shaped(token)) return Reply::error(401, "the install token is malformed");
    return std::nullopt;
}

// Each test relies on the one before it: the query must exist before its fields are read, and the
// limit before it is compared. A caller that gets nullopt may therefore dereference both the query
// and its limit. A limit of 0 is refused, 1 and max_query_limit itself are accepted.
std::optional<Reply> query_refusal(const std::optional<ChildQuery>& query) {
    if (!query) return Reply::error(400, "list records with orderBy=\"Score\" and limitToFirst");
    if (query->order_by_child != rules::score_field)
        return Reply::error(400, "records can only be ordered by \"Score\"");
    if (!query->limit_to_first) return Reply::error(400, "limitToFirst is required");
    if (*query->limit_to_first < 1 || *query->limit_to_first > rules::max_query_limit)
        return Reply::error(400, fmt::format("limitToFirst must be from 1 to {}", rules::max_query_limit));
    return std::nullopt;
}

Reply write_reply(const WriteResult& result, const nlohmann::ordered_json& body) {
    switch (result.status) {
    case WriteStatus::written: return {200, body};
    case WriteStatus::not_owner: return Reply::error(403, "this record belongs to another install");
    case WriteStatus::needs_score: return Reply::error(400, "a new record needs a \"Score\"");
    case WriteStatus::has_record: return Reply::error(403, "this install already has a record in this leaderboard");
    case WriteStatus::not_created: return Reply::error(429, "too many new records from this address just now");
    case WriteStatus::unavailable: return Reply::error(503, "the leaderboard store is unavailable: " + result.detail);
    // Leaves the switch for the 500 below, which also answers a status that matches no case.
    case WriteStatus::failed: break;
    }
    return Reply::error(500, "the leaderboard store could not write: " + result.detail);
}

// An outcome carries a list of records for either kind of read, so the caller's flag picks the
// shape. An empty list is still a list for a collection, but means no record for a single read.
TextReply text_of_outcome(const ReadOutcome& outcome, bool collection) {
    switch (outcome.status) {
    case ReadOutcome::Status::unavailable: return {503, text_of(Reply::error(503, outcome.detail))};
    case ReadOutcome::Status::failed: return {500, text_of(Reply::error(500, outcome.detail))};
    case ReadOutcome::Status::found: break;
    }
    if (collection) return {200, records_text(outcome.records)};
    return {200, record_text(outcome.records.empty() ? std::nullopt : std::optional(outcome.records.front()))};
}

} // namespace

Reply Reply::error(int status, std::string message) {
    // The nested braces hold one pair that starts with a string, which nlohmann reads as an object
    // with the key "error", not as an array.
    return {status, nlohmann::ordered_json{{"error", std::move(message)}}};
}

Reply TreeService::update(std::string_view path, const nlohmann::ordered_json& body, std::string_view token) {
    auto checked = check_update(path, body, token);
    if (auto* refusal = std::get_if<Reply>(&checked)) return *refusal;
    return commit(std::get<RecordWrite>(checked), body);
}

std::variant<RecordWrite, Reply> TreeService::check_update(std::string_view path, const nlohmann::ordered_json& body,
                                                           std::string_view token) const {
    auto target = parse_tree_path(path);
    // The path is judged before the token, so a bad path sent without a token gives 400, not 401.
    if (auto refusal = path_refusal(target)) return *refusal;
    if (auto refusal = token_refusal(token)) return *refusal;
    // Must come before the parsing below, where whatever is not a collection is taken as a
    // RecordPath: std::get would throw on a replay path.
    if (std::holds_alternative<ReplayPath>(target))
        return Reply::error(400, "a replay is written with its record's \"Score\", at <app>/Users");
    auto* collection = std::get_if<CollectionPath>(&target);
    auto parsed =
        collection ? read_record_update(*collection, body) : read_record_update(std::get<RecordPath>(target), body);
    if (!parsed.write) return Reply::error(400, parsed.problem);
    // The parsers see only the path and the body, so the token is added here, as a string of the
    // write's own that doesn't depend on the caller's buffer.
    parsed.write->token = std::string(token);
    return std::move(*parsed.write);
}

Reply TreeService::written(const WriteResult& result, const nlohmann::ordered_json& body) {
    return write_reply(result, body);
}

Reply TreeService::commit(const RecordWrite& write, const nlohmann::ordered_json& body, WriteResult* outcome) {
    auto result = store_.write(write);
    if (outcome) *outcome = result;
    return write_reply(result, body);
}

TreeService::Found TreeService::fetch(std::string_view path, const std::optional<ChildQuery>& query) {
    auto target = parse_tree_path(path);
    if (auto refusal = path_refusal(target)) return *refusal;
    // Store exceptions end here as replies, with the same 503 and 500 that text_of_outcome() gives
    // for reads that answer later.
    try {
        if (auto* collection = std::get_if<CollectionPath>(&target)) {
            if (auto refusal = query_refusal(query)) return *refusal;
            return store_.first_by_score(collection->app, *query->limit_to_first);
        }
        if (query) return Reply::error(400, "a record read takes no query");
        if (auto* replay = std::get_if<ReplayPath>(&target))
            return FoundReplay{store_.replay(replay->app, replay->id, rules::watchable_rank)};
        const auto& at = std::get<RecordPath>(target);
        return store_.find(at.app, at.id);
    } catch (const StoreUnavailable& e) {
        return Reply::error(503, e.what());
    } catch (const StoreError& e) {
        return Reply::error(500, e.what());
    }
}

Reply TreeService::read(std::string_view path, const std::optional<ChildQuery>& query) {
    auto found = fetch(path, query);
    if (auto* refusal = std::get_if<Reply>(&found)) return std::move(*refusal);
    if (auto* records = std::get_if<std::vector<StoredRecord>>(&found)) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        // Keys stay in the order the store returned the records; a plain nlohmann::json object
        // would sort them by id.
        for (const auto& r : *records) body[r.id] = record_json(r, true);
        return {200, std::move(body)};
    }
    if (auto* replay = std::get_if<FoundReplay>(&found))
        return {200, replay->text ? nlohmann::ordered_json(*replay->text) : nlohmann::ordered_json(nullptr)};
    auto& record = std::get<std::optional<StoredRecord>>(found);
    // A record that isn't there is not an error: the reply is 200 with a null body.
    return {200, record ? record_json(*record, false) : nlohmann::ordered_json(nullptr)};
}

TextReply TreeService::read_text(std::string_view path, const std::optional<ChildQuery>& query) {
    auto found = fetch(path, query);
    if (auto* refusal = std::get_if<Reply>(&found)) return {refusal->status, text_of(*refusal)};
    if (auto* records = std::get_if<std::vector<StoredRecord>>(&found)) return {200, records_text(*records)};
    if (auto* replay = std::get_if<FoundReplay>(&found))
        return {200, replay->text ? nlohmann::ordered_json(*replay->text).dump() : "null"};
    return {200, record_text(std::get<std::optional<StoredRecord>>(found))};
}

void TreeService::read_text(std::string_view path, const std::optional<ChildQuery>& query, AsyncReads& reads,
                            std::function<void(TextReply)> done) {
    auto target = parse_tree_path(path);
    // Holds `done` by reference, so it may be used only until `done` is moved into a read's
    // callback.
    auto refuse = [&](const Reply& refusal) { done({refusal.status, text_of(refusal)}); };
    if (auto refusal = path_refusal(target)) return refuse(*refusal);
    if (auto* collection = std::get_if<CollectionPath>(&target)) {
        if (auto refusal = query_refusal(query)) return refuse(*refusal);
        return reads.first_by_score(collection->app, *query->limit_to_first,
                                    [done = std::move(done)](const ReadOutcome& o) { done(text_of_outcome(o, true)); });
    }
    if (query) return refuse(Reply::error(400, "a record read takes no query"));
    // Replays are watched now and then: the blocking read serves them.
    if (std::holds_alternative<ReplayPath>(target)) return done(read_text(path, query));
    const auto& at = std::get<RecordPath>(target);
    reads.find(at.app, at.id, [done = std::move(done)](const ReadOutcome& o) { done(text_of_outcome(o, false)); });
}

std::string text_of(const Reply& reply) {
    return reply.body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace vorla::leaderboard_store
