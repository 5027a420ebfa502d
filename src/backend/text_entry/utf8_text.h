#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vorla::text_entry {

// Characters of a text field are UTF-8 code points; the field's text is always well formed.

// Code points in well-formed UTF-8.
std::size_t character_count(std::string_view text);

// Appends the printable characters of `input` to `text` while it holds fewer than `limit`
// (0: no limit). Malformed bytes and control characters are dropped, so a broken event
// never spoils the name. Returns how many characters were added.
std::size_t append_characters(std::string& text, std::string_view input, std::size_t limit);

// Removes the last code point, if any.
void erase_last_character(std::string& text);

} // namespace vorla::text_entry
