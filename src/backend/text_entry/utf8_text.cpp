#include "backend/text_entry/utf8_text.h"

#include <cstdint>

namespace vorla::text_entry {
namespace {

constexpr char32_t malformed = 0x110000;

bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Length of the sequence a lead byte starts, or 0 when it cannot start one.
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the sequence at the front of `text` into `length` bytes; `malformed` when it is
// not a well-formed one (then `length` is 1, to step over the bad byte).
char32_t decode(std::string_view text, std::size_t& length) {
    const auto lead = static_cast<std::uint8_t>(text.front());
    const std::size_t n = sequence_length(lead);
    length = 1;
    if (n == 0 || n > text.size()) return malformed;
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if (!is_continuation(text[k])) return malformed;
        c = (c << 6) | (static_cast<std::uint8_t>(text[k]) & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (overlong || surrogate || c > 0x10FFFF) return malformed;
    length = n;
    return c;
}

} // namespace

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text)
        if (!is_continuation(byte)) ++count;
    return count;
}

std::size_t append_characters(std::string& text, std::string_view input, std::size_t limit) {
    std::size_t count = character_count(text), added = 0;
    while (!input.empty() && (limit == 0 || count < limit)) {
        std::size_t length = 0;
        const char32_t c = decode(input, length);
        if (c != malformed && !is_control(c)) {
            text.append(input.substr(0, length));
            ++count;
            ++added;
        }
        input.remove_prefix(length);
    }
    return added;
}

void erase_last_character(std::string& text) {
    while (!text.empty() && is_continuation(text.back())) text.pop_back();
    if (!text.empty()) text.pop_back();
}

} // namespace vorla::text_entry
