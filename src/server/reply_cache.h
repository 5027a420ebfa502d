#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorla::server {

// Reply texts of list queries, kept while the store's version stays the same. The top of
// the leaderboard is read far more often than anyone beats a score, so most reads are a
// look-up here instead of a query and a JSON build. Holds at most `max_entries` texts.
class ReplyCache {
public:
    explicit ReplyCache(std::size_t max_entries = 256) : max_entries_(max_entries) {}

    std::optional<std::string> find(const std::string& key, std::uint64_t version);
    void keep(const std::string& key, std::uint64_t version, std::string text);

private:
    std::size_t max_entries_;
    std::uint64_t version_ = 0;
    std::unordered_map<std::string, std::string> texts_;
};

} // namespace vorla::server
