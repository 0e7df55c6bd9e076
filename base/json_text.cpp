#include "base/json_text.hpp"

#include <algorithm>
#include <iterator>

namespace kestrune::base {
namespace {

using nlohmann::json;

// True when brackets and braces outside strings nest deeper than `limit`.
// Looked at before parsing, so that a deep text costs neither memory nor time.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

bool readable(std::string_view text) {
  return text.find('\0') == std::string_view::npos && !nestsDeeperThan(text, kMaxJsonDepth);
}

std::optional<json> objectFrom(json parsed) {
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<json> parseJsonObject(std::string_view text) {
  if (!readable(text)) return std::nullopt;
  return objectFrom(json::parse(text, nullptr, false));
}

std::optional<json> parseJsonMembers(std::string_view text,
                                     std::span<const std::string_view> keys) {
  if (!readable(text)) return std::nullopt;
  // Only the top-level object is built; every other object or array, and
  // every member not asked for, is dropped as it is read.
  json::parser_callback_t keep = [keys](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        return depth == 0;
      case json::parse_event_t::array_start:
        return false;
      case json::parse_event_t::key:
        return depth != 1 || std::find(keys.begin(), keys.end(),
                                       parsed.get_ref<const std::string&>()) != keys.end();
      default:
        return true;
    }
  };
  auto object = objectFrom(json::parse(text, keep, false));
  // A member whose value was dropped stays behind as a discarded value.
  if (object) {
    for (auto member = object->begin(); member != object->end();) {
      member = member->is_discarded() ? object->erase(member) : std::next(member);
    }
  }
  return object;
}

}  // namespace kestrune::base
