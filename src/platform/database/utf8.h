#pragma once
#include <string_view>

namespace vorla::platform::database {

enum class TextCheck { ok, invalid_utf8, control_character };

// Checks that text is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) and holds no control characters (U+0000-U+001F, U+007F-U+009F).
TextCheck check_text(std::string_view text);

} // namespace vorla::platform::database
