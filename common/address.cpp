/*
 * Cuts an address into views of the caller's text, copying nothing. splitAddress finds where host
 * and port part and hands the digits to portFrom, whose refusal makes it refuse the whole address.
 */
#include "common/address.hpp"

namespace kestrune::common {

std::optional<std::uint16_t> portFrom(std::string_view digits) {
  // Five digits make at most 99999, so the sum cannot overflow. Leading zeros count: "00080" is
  // 80, "003389" is refused.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<HostAndPort> splitAddress(std::string_view text) {
  HostAndPort parts{text, std::nullopt, false};
  std::optional<std::string_view> portText;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = text.substr(1, close - 1);
    parts.bracketed = true;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) return std::nullopt;
      portText = rest.substr(1);
    }
  } else if (const std::size_t colon = text.find(':');
             colon != std::string_view::npos &&
             text.find(':', colon + 1) == std::string_view::npos) {
    parts.host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  // A colon with nothing after it still sets portText, to an empty text that portFrom refuses.
  if (portText) {
    parts.port = portFrom(*portText);
    if (!parts.port) return std::nullopt;
  }
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

}  // namespace kestrune::common
