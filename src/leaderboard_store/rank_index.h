#pragma once
#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vorla::leaderboard_store {

// A record's place in the leaderboard order: by score, then by who reached it first (the
// store's time of the write that set it), then by player id.
struct RankKey {
    std::int64_t score = 0;
    std::int64_t reached = 0;
    std::array<char, 20> id{};

    // The id is cut to the key's width (player ids are 20 characters).
    static RankKey of(std::int64_t score, std::int64_t reached, std::string_view id) {
        RankKey key;
        key.score = score;
        key.reached = reached;
        std::copy_n(id.begin(), std::min(id.size(), key.id.size()), key.id.begin());
        return key;
    }
    // Member by member, as a defaulted <=> would; spelled out because the web build's libc++
    // has no <=> for std::array.
    std::strong_ordering operator<=>(const RankKey& other) const {
        if (auto order = score <=> other.score; order != 0) return order;
        if (auto order = reached <=> other.reached; order != 0) return order;
        for (std::size_t i = 0; i < id.size(); ++i)
            if (auto order = id[i] <=> other.id[i]; order != 0) return order;
        return std::strong_ordering::equal;
    }
    bool operator==(const RankKey& other) const {
        return score == other.score && reached == other.reached && id == other.id;
    }
};

// The leaderboard order of one game's records, kept in memory so a rank is a look-up rather
// than a count over the table. An order-statistic tree (libstdc++'s policy-based tree):
// rank, insert and erase are all O(log n), so a save stays cheap at a million records.
// The page's libc++ has no such tree: its form (web/rank_index.cpp) keeps the keys sorted in
// a vector, with the same ranks and the same answers to every call below.
class RankIndex {
public:
    void assign(const std::vector<RankKey>& keys); // any order
    void insert(const RankKey& key);
    void erase(const RankKey& key);
    // 1 + the number of keys ordered before `key`.
    std::int64_t rank_of(const RankKey& key) const;
    std::size_t size() const;

    RankIndex();
    ~RankIndex();
    RankIndex(RankIndex&&) noexcept;
    RankIndex& operator=(RankIndex&&) noexcept;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

} // namespace vorla::leaderboard_store
