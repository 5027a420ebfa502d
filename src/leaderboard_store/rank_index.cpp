/*
 * Holds one board's keys in a red-black tree whose nodes carry subtree sizes, so a rank comes from
 * one walk down, and hides that libstdc++ tree behind a pointer so the header need not include it.
 */
#include "leaderboard_store/rank_index.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>

namespace vorla::leaderboard_store {

struct RankIndex::Tree {
    __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, std::less<RankKey>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        keys;
};

RankIndex::RankIndex() : tree_(std::make_unique<Tree>()) {}
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::assign(const std::vector<RankKey>& keys) {
    tree_->keys.clear();
    for (const auto& key : keys) tree_->keys.insert(key);
}

void RankIndex::insert(const RankKey& key) { tree_->keys.insert(key); }

void RankIndex::erase(const RankKey& key) { tree_->keys.erase(key); }

std::int64_t RankIndex::rank_of(const RankKey& key) const {
    // `key` itself need not be held: with scores 10 and 30 in the tree, 20 gives 1 + 1 = 2.
    return 1 + static_cast<std::int64_t>(tree_->keys.order_of_key(key));
}

std::size_t RankIndex::size() const { return tree_->keys.size(); }

} // namespace vorla::leaderboard_store
