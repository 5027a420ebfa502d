#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::platform::database {

// Bytes from the operating system's cryptographic generator (/dev/urandom).
// Throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> secure_random_bytes(std::size_t count);

// `count` random bytes written as lowercase hexadecimal.
std::string secure_random_hex(std::size_t count);

} // namespace vorla::platform::database
