/*
 * Builds a name from the last accepted time and a 12-digit tail, both kept between calls. A later
 * millisecond draws a new tail, while an equal or earlier one adds one to the old tail.
 */
#include "platform/database/push_id.h"
#include "platform/database/secure_random.h"

#include <chrono>

namespace vorla::platform::database {

std::string PushIdGenerator::next() {
    using namespace std::chrono;
    return next(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string PushIdGenerator::next(std::int64_t now_ms) {
    // A clock that steps back keeps counting from the last name, so order holds.
    if (now_ms > last_ms_) {
        last_ms_ = now_ms;
        fresh_tail();
    } else {
        increment_tail();
    }
    std::string id(length, '-');
    auto t = static_cast<std::uint64_t>(last_ms_);
    // Base 64, lowest digit last: 65 ms gives digits 1 and 1, so the time part is "------00", as
    // '-' is digit 0.
    for (int i = 7; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] = alphabet[t % 64];
        t /= 64;
    }
    for (std::size_t i = 0; i < tail_.size(); ++i) id[8 + i] = alphabet[tail_[i]];
    return id;
}

void PushIdGenerator::fresh_tail() {
    auto bytes = secure_random_bytes(tail_.size());
    // 256 is a multiple of 64, so the remainder favours no digit.
    for (std::size_t i = 0; i < tail_.size(); ++i) tail_[i] = bytes[i] % 64;
}

void PushIdGenerator::increment_tail() {
    for (auto i = tail_.size(); i-- > 0;) {
        if (tail_[i] < 63) {
            ++tail_[i];
            return;
        }
        // Carry: a tail ending 5, 63 becomes 6, 0.
        tail_[i] = 0;
    }
}

} // namespace vorla::platform::database
