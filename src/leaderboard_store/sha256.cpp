/*
 * Hashes bytes with one OpenSSL call and compares a digest with raw bytes held elsewhere.
 */
#include "leaderboard_store/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace vorla::leaderboard_store {

Sha256Digest sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

bool same_digest(const Sha256Digest& a, const void* b, std::size_t b_size) {
    // The size is tested first, so `b` is read only when it holds as many bytes as a digest.
    return b_size == a.size() && CRYPTO_memcmp(a.data(), b, a.size()) == 0;
}

} // namespace vorla::leaderboard_store
