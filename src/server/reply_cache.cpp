/*
 * Keeps texts of one store version at a time: a look-up for another version misses, and the first
 * text kept for a new version drops the old ones.
 */
#include "server/reply_cache.h"

namespace vorla::server {

std::optional<std::string> ReplyCache::find(const std::string& key, std::uint64_t version) {
    if (version != version_) return std::nullopt;
    auto it = texts_.find(key);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

void ReplyCache::keep(const std::string& key, std::uint64_t version, std::string text) {
    if (version != version_) {
        texts_.clear();
        version_ = version;
    }
    if (texts_.size() >= max_entries_) texts_.clear();
    texts_[key] = std::move(text);
}

} // namespace vorla::server
