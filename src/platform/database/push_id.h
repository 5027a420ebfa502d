#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vorla::platform::database {

// Generates child names that sort in the order they were made: 8 characters of the time in
// milliseconds, then 12 random characters, in an alphabet whose byte order matches its digit
// order. 72 random bits keep names from different players apart; names made within one
// millisecond by one generator count up from the last, so they still sort in making order.
class PushIdGenerator {
public:
    static constexpr std::size_t length = 20;
    static constexpr const char* alphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

    std::string next();
    std::string next(std::int64_t now_ms);

private:
    void fresh_tail();
    void increment_tail();

    std::int64_t last_ms_ = -1;
    std::array<std::uint8_t, 12> tail_{};
};

} // namespace vorla::platform::database
