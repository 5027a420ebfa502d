/*
 * Reads the system's random device afresh on each call, keeping no state between calls, and offers
 * the bytes raw or as hex.
 */
#include "platform/database/secure_random.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vorla::platform::database {

std::vector<std::uint8_t> secure_random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::ifstream source("/dev/urandom", std::ios::binary);
    source.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // Covers a failed open as well as a short read, so a caller never receives the zero bytes the
    // vector started with.
    if (!source || static_cast<std::size_t>(source.gcount()) != count)
        throw std::runtime_error(fmt::format("cannot read /dev/urandom: {}", std::strerror(errno)));
    return bytes;
}

std::string secure_random_hex(std::size_t count) {
    std::string hex;
    hex.reserve(count * 2);
    // Padding to two digits keeps the length at twice the count: byte 10 is "0a".
    for (auto b : secure_random_bytes(count)) hex += fmt::format("{:02x}", b);
    return hex;
}

} // namespace vorla::platform::database
