#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorla::leaderboard_store {

// A record's place in the leaderboard order: by score, then by player id.
struct RankKey {
    std::int64_t score = 0;
    std::array<char, 20> id{};

    static RankKey of(std::int64_t score, std::string_view id);
    auto operator<=>(const RankKey&) const = default;
};

// The leaderboard order of one game's records, kept sorted in memory so a rank is a binary
// search rather than a count over the table. A move shifts the keys between the old and the
// new place: for 100,000 records that is a copy of about 3 MB, and writes are rare next to reads.
class RankIndex {
public:
    void assign(std::vector<RankKey> keys);   // any order
    void insert(const RankKey& key);
    void erase(const RankKey& key);
    // 1 + the number of keys ordered before `key`.
    std::int64_t rank_of(const RankKey& key) const;
    std::size_t size() const { return keys_.size(); }

private:
    std::vector<RankKey> keys_;
};

} // namespace vorla::leaderboard_store
