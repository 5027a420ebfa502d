/*
 * Loads a creative's bytes after checking that it is a regular file within the size limit, then
 * hands them to decode_creative; failures come back as a null creative with a message.
 */
#include "platform/adverts/creative_file.h"

#include "platform/adverts/creative_png.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace vorla::platform {
namespace {
// This is 33,554,432 bytes; a file of exactly this size is accepted.
constexpr std::uintmax_t max_file_bytes = 32u << 20;
} // namespace

CreativeRead creative_failure(const std::filesystem::path& file, std::string_view why) {
    return {nullptr, fmt::format("{}: {}", file.filename().string(), why)};
}

CreativeRead read_creative(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return creative_failure(file, "no such creative");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > max_file_bytes) return creative_failure(file, "the file is too large for a creative");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened has failbit without eofbit and is refused here.
    if (!in.good() && !in.eof()) return creative_failure(file, "cannot be read");
    return decode_creative(file, bytes);
}

} // namespace vorla::platform
