// The text of a connection file: its bytes decoded, and its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune::connect {

// The file's bytes as UTF-8 text: UTF-8 with or without a byte-order mark,
// UTF-16 in either byte order with a mark, or UTF-16 without one when its
// first character shows the byte order (a NUL byte beside a non-NUL byte).
// Bytes that are not UTF-8, in a file without a mark, are read as GB18030
// (the code page of Chinese Windows) when the whole file decodes so. Else
// invalid sequences become U+FFFD, which no kept value may hold; the mark is
// gone.
std::string decodeConnectionText(std::string_view bytes);

// The lines of the text, split at CR LF, LF or a lone CR, without their ends.
std::vector<std::string> textLines(std::string_view text);

// True when the UTF-8 text holds a control character (U+0000 to U+001F,
// U+007F to U+009F) or a character of the newline set.
bool hasControlCharacter(std::string_view utf8);

// True for a character that is drawn as nothing or changes how the text
// around it is drawn: bidirectional controls, zero-width characters and
// joiners, the byte-order mark, tag characters, variation selectors,
// invisible fillers, interlinear annotation marks; and U+FFFD, which stands
// for bytes that could not be read.
bool isFormatCharacter(char32_t c);

// True when the UTF-8 text holds a control or a format character.
bool hasHiddenCharacter(std::string_view utf8);

// True for the space characters of Unicode (U+0020, tab, no-break and the
// typographic spaces, U+3000).
bool isSpaceCharacter(char32_t c);

// The text with every run of space characters as one U+0020 and none at
// either end.
std::string collapsedSpaces(std::string_view utf8);

// The text cut to at most `units` UTF-16 units, the last of them "…" when
// anything was cut; a character is never split.
std::string cutWithEllipsis(std::string_view utf8, std::size_t units);

// Spaces and tabs taken off both ends.
std::string_view trimmedBlanks(std::string_view text);

}  // namespace kestrune::connect
