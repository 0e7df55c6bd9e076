/*
 * Decodes the bytes of a connection file to UTF-8 and offers the text tests and trimming that
 * parsing and display need. decodeConnectionText picks one decoder by byte-order mark, then by NUL
 * position, then by validity, and each path returns well-formed text in which unreadable parts are
 * U+FFFD or, for GB18030, refuses the whole input. The later helpers walk characters rather than
 * bytes, so they expect UTF-8 such as this decoding produces.
 */
#include "connect/file_text.hpp"

#include <iconv.h>

#include <array>
#include <optional>
#include <utility>

#include "base/text_measure.hpp"
#include "base/utf8.hpp"

namespace kestrune::connect {
namespace {

using base::appendUtf8;
using base::forEachUtf8;

constexpr char32_t kReplacement = base::kReplacementCharacter;

// Decoding and encoding again is what replaces invalid sequences; valid text comes out unchanged.
std::string fromUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  forEachUtf8(bytes, [&out](char32_t c) { appendUtf8(out, c); });
  return out;
}

// Needs two bytes from `at` on. The casts to unsigned char stop bytes of 0x80 and above from being
// sign-extended and spoiling the other half of the unit.
char32_t unitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
  const auto a = static_cast<unsigned char>(bytes[at]);
  const auto b = static_cast<unsigned char>(bytes[at + 1]);
  return bigEndian ? (a << 8) | b : (b << 8) | a;
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const char32_t unit = unitAt(bytes, at, bigEndian);
    // A high surrogate needs a whole second unit after it, hence the check that byte at + 3
    // exists.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unitAt(bytes, at + 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For the units D83D and DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
        // step of 2 below, added to the loop's own, passes over all four bytes.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A surrogate that reaches this line has no partner and has no valid UTF-8 form, so it is
    // replaced.
    appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  // An odd byte count leaves one byte over, which is marked rather than dropped.
  if (at < bytes.size()) appendUtf8(out, kReplacement);
  return out;
}

bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto decoded = base::utf8At(bytes);
    if (!decoded) return false;
    bytes.remove_prefix(decoded->length);
  }
  return true;
}

// The bytes read as GB18030; nothing unless every byte belongs to a
// character.
std::optional<std::string> fromGb18030(std::string_view bytes) {
  const iconv_t converter = iconv_open("UTF-8", "GB18030");
  // iconv_open fails this way when the system has no such conversion; the caller then falls back
  // to UTF-8 with replacements.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // No character takes more than 4 bytes in UTF-8 and at least 1 in GB18030.
  std::string out(bytes.size() * 4, '\0');
  // iconv asks for a non-const pointer but does not write to the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  // An invalid or cut-off sequence makes iconv return -1. A partial result is discarded, since a
  // file that decodes only in part is probably not GB18030.
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  if (!isUtf8(out)) return std::nullopt;
  return out;
}

// Ranges of characters drawn as nothing or changing the drawing of others.
constexpr std::array<std::pair<char32_t, char32_t>, 26> kFormatRanges{{
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFD},   {0x0600, 0x0605},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x08E2, 0x08E2},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    {0x2028, 0x2029},   {0xFFFE, 0xFFFF},
}};

}  // namespace

bool isFormatCharacter(char32_t c) {
  // The table is not in ascending order, so it is searched from end to end; a binary search would
  // miss entries.
  for (const auto& [first, last] : kFormatRanges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

bool hasHiddenCharacter(std::string_view utf8) {
  bool found = hasControlCharacter(utf8);
  forEachUtf8(utf8, [&found](char32_t c) { found = found || isFormatCharacter(c); });
  return found;
}

bool isSpaceCharacter(char32_t c) {
  return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string collapsedSpaces(std::string_view utf8) {
  std::string out;
  bool space = false;
  forEachUtf8(utf8, [&](char32_t c) {
    if (isSpaceCharacter(c)) {
      // A run is only noted here and written once another character follows, which drops trailing
      // spaces; the test for empty output drops leading ones. "  a \t b " becomes "a b".
      space = !out.empty();
      return;
    }
    if (space) out += ' ';
    space = false;
    appendUtf8(out, c);
  });
  return out;
}

std::string cutWithEllipsis(std::string_view utf8, std::size_t units) {
  // A limit of 0 returns the text uncut, as there is no room even for the ellipsis.
  if (base::utf16Length(utf8) <= units || units == 0) return std::string(utf8);
  std::vector<char32_t> chars;
  forEachUtf8(utf8, [&chars](char32_t c) { chars.push_back(c); });
  const auto size = [](char32_t c) -> std::size_t { return c >= 0x10000 ? 2 : 1; };
  // The end stays too: a host's own domain, a path's file name.
  std::size_t tailUnits = (units - 1) / 2;
  // One unit is kept for the ellipsis and the head gets the odd one: 64 units split into 32, 1 and
  // 31. A two-unit character that no longer fits ends its half, so the result may fall short of
  // the limit.
  std::size_t headUnits = units - 1 - tailUnits;
  std::string head, tail;
  std::size_t front = 0;
  while (front < chars.size() && size(chars[front]) <= headUnits) {
    headUnits -= size(chars[front]);
    appendUtf8(head, chars[front++]);
  }
  std::size_t back = chars.size();
  while (back > front && size(chars[back - 1]) <= tailUnits) tailUnits -= size(chars[--back]);
  for (std::size_t i = back; i < chars.size(); ++i) appendUtf8(tail, chars[i]);
  return head + "…" + tail;
}

// The result points into the caller's text and must not outlive it; text of blanks alone gives an
// empty view.
std::string_view trimmedBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string decodeConnectionText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return fromUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  // These two tests must come before the UTF-8 check, because NUL is valid UTF-8: the bytes 73 00
  // would otherwise pass as "s" and a NUL.
  if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return fromUtf16(bytes, false);
  if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0') return fromUtf16(bytes, true);
  // UTF-8 is tried first because its multi-byte sequences can often be read as GB18030 too, with
  // the wrong characters.
  if (!isUtf8(bytes)) {
    if (auto text = fromGb18030(bytes)) return std::move(*text);
  }
  return fromUtf8(bytes);
}

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    // CR LF counts as one end, so "a\r\n\nb" gives "a", an empty line and "b". A line end at the
    // very end adds no further line.
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

bool hasControlCharacter(std::string_view utf8) {
  bool found = false;
  forEachUtf8(utf8, [&found](char32_t c) {
    // Tested on decoded characters: the bytes 0x80 to 0x9F also occur inside ordinary multi-byte
    // characters.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || base::isNewline(c)) found = true;
  });
  return found;
}

}  // namespace kestrune::connect
