// The rank index of the web build, whose libc++ has no GNU order-statistics tree: the keys in
// a sorted vector, a rank being a binary search. The page's own store holds one device's
// records, so moving keys on a write costs nothing worth a tree.
#include "leaderboard_store/rank_index.h"

#include <algorithm>

namespace vorla::leaderboard_store {

struct RankIndex::Tree {
    std::vector<RankKey> keys; // sorted, no repeats
};

RankIndex::RankIndex() : tree_(std::make_unique<Tree>()) {}
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::assign(const std::vector<RankKey>& given) {
    std::vector<RankKey> keys = given;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    tree_->keys = std::move(keys);
}

void RankIndex::insert(const RankKey& key) {
    auto& keys = tree_->keys;
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at == keys.end() || !(*at == key)) keys.insert(at, key);
}

void RankIndex::erase(const RankKey& key) {
    auto& keys = tree_->keys;
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key) keys.erase(at);
}

std::int64_t RankIndex::rank_of(const RankKey& key) const {
    const auto& keys = tree_->keys;
    return 1 + static_cast<std::int64_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
}

std::size_t RankIndex::size() const { return tree_->keys.size(); }

} // namespace vorla::leaderboard_store
