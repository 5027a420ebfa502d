#include "platform/database/utf8.h"

#include <cstdint>

namespace vorla::platform::database {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Length of the sequence a lead byte starts, or 0 when it cannot start one.
int sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one sequence at `i`, advancing it; returns a value past U+10FFFF when malformed.
char32_t decode(std::string_view text, std::size_t& i) {
    constexpr char32_t bad = 0x110000;
    auto lead = static_cast<std::uint8_t>(text[i]);
    int n = sequence_length(lead);
    if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return bad;
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        auto b = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return bad;
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(n);
    bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    return overlong || surrogate ? bad : c;
}

} // namespace

TextCheck check_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode(text, i);
        if (c > 0x10FFFF) return TextCheck::invalid_utf8;
        if (is_control(c)) return TextCheck::control_character;
    }
    return TextCheck::ok;
}

} // namespace vorla::platform::database
