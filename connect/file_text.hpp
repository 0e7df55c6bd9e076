// The text of a connection file: its bytes decoded, and its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune::connect {

// The file's bytes as UTF-8 text: UTF-8 with or without a byte-order mark,
// UTF-16 in either byte order with a mark, or UTF-16 without one when its
// first character shows the byte order (a NUL byte beside a non-NUL byte).
// Invalid sequences become U+FFFD; the mark is gone.
std::string decodeConnectionText(std::string_view bytes);

// The lines of the text, split at CR LF, LF or a lone CR, without their ends.
std::vector<std::string> textLines(std::string_view text);

// True when the UTF-8 text holds a control character (U+0000 to U+001F,
// U+007F to U+009F) or a character of the newline set.
bool hasControlCharacter(std::string_view utf8);

}  // namespace kestrune::connect
