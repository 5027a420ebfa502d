#include "leaderboard_store/rank_index.h"

#include <algorithm>

namespace vorla::leaderboard_store {

RankKey RankKey::of(std::int64_t score, std::string_view id) {
    RankKey key;
    key.score = score;
    std::copy_n(id.begin(), std::min(id.size(), key.id.size()), key.id.begin());
    return key;
}

void RankIndex::assign(std::vector<RankKey> keys) {
    std::sort(keys.begin(), keys.end());
    keys_ = std::move(keys);
}

void RankIndex::insert(const RankKey& key) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at == keys_.end() || *at != key) keys_.insert(at, key);
}

void RankIndex::erase(const RankKey& key) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at != keys_.end() && *at == key) keys_.erase(at);
}

std::int64_t RankIndex::rank_of(const RankKey& key) const {
    return 1 + (std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
}

} // namespace vorla::leaderboard_store
