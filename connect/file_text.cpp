#include "connect/file_text.hpp"

#include "base/text_measure.hpp"

namespace kestrune::connect {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string fromUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  base::forEachChar(bytes, [&out](char32_t c) { base::appendUtf8(out, c); });
  return out;
}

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
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unitAt(bytes, at + 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        base::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    base::appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  if (at < bytes.size()) base::appendUtf8(out, kReplacement);
  return out;
}

}  // namespace

std::string decodeConnectionText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return fromUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return fromUtf16(bytes, false);
  if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0') return fromUtf16(bytes, true);
  return fromUtf8(bytes);
}

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

bool hasControlCharacter(std::string_view utf8) {
  bool found = false;
  base::forEachChar(utf8, [&found](char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || base::isNewline(c)) found = true;
  });
  return found;
}

}  // namespace kestrune::connect
