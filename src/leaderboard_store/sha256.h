#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vorla::leaderboard_store {

using Sha256Digest = std::array<std::uint8_t, 32>;

// FIPS 180-4 SHA-256. Two forms give the same digests: OpenSSL's on the desktop
// (sha256.cpp), our own in the page, which has no OpenSSL (web/sha256.cpp).
Sha256Digest sha256(std::string_view data);

// Compares in time that does not depend on where the digests differ.
bool same_digest(const Sha256Digest& a, const void* b, std::size_t b_size);

} // namespace vorla::leaderboard_store
