/*
 * Turns slash-separated paths into references and queries, and passes their reads and writes to
 * the client they came from. Both hold just a client pointer and a path, so moving about the tree
 * builds new objects and sends no request; that starts at get() or update_children(). Push ids and
 * the install's token are made here too.
 */
#include "platform/database/database_client.h"
#include "platform/database/secure_random.h"

#include "platform/core/settings_store.h"

namespace vorla::platform::database {
namespace {

// Inner slashes stay: "//scores/a/" becomes "scores/a", and "/" becomes the empty path, which is
// the root.
std::string trimmed(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

} // namespace

Query::Query(DatabaseClient& client, std::string path, ChildQuery child_query)
    : client_(&client), path_(std::move(path)), child_query_(std::move(child_query)) {}

// Changes a copy, so the query it is called on keeps its own limit.
Query Query::limit_to_first(std::int64_t count) const {
    auto child_query = child_query_;
    child_query.limit_to_first = count;
    return Query(*client_, path_, std::move(child_query));
}

void Query::get(ReadCompletion done) const { client_->read(path_, child_query_, std::move(done)); }

DatabaseReference::DatabaseReference(DatabaseClient& client, const std::string& path)
    : client_(&client), path_(trimmed(path)) {}

std::string DatabaseReference::key() const {
    // In "scores/abc" the slash is at 6, so the key starts at 7; a path of one segment is its own
    // key.
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

DatabaseReference DatabaseReference::child(std::string_view relative_path) const {
    auto relative = trimmed(relative_path);
    if (path_.empty()) return DatabaseReference(*client_, relative);
    return DatabaseReference(*client_, relative.empty() ? path_ : path_ + "/" + relative);
}

DatabaseReference DatabaseReference::push() const { return child(client_->new_push_id()); }

void DatabaseReference::update_children(ChildValues values, WriteCompletion done) const {
    client_->update(path_, std::move(values), std::move(done));
}

Query DatabaseReference::order_by_child(std::string child) const {
    return Query(*client_, path_, ChildQuery{std::move(child), std::nullopt});
}

void DatabaseReference::get(ReadCompletion done) const { client_->read(path_, std::nullopt, std::move(done)); }

DatabaseReference DatabaseClient::reference(std::string_view path) {
    return DatabaseReference(*this, std::string(path));
}

std::string DatabaseClient::new_push_id() {
    // Called for its side effect: the token exists before the first id is handed out.
    token();
    return push_ids_.next();
}

std::string DatabaseClient::token() { return install_token(settings_); }

std::string install_token(SettingsStore& settings) {
    auto token = settings.get_string(install_token_key);
    if (!token.empty()) return token;
    token = secure_random_hex(32);
    settings.set_string(install_token_key, token);
    return token;
}

} // namespace vorla::platform::database
