#include "base/json_text.hpp"

namespace kestrune::base {

std::optional<nlohmann::json> parseJsonObject(std::string_view text, std::optional<int> maxDepth) {
  using nlohmann::json;
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  bool tooDeep = false;
  json::parser_callback_t watchDepth = nullptr;
  if (maxDepth) {
    watchDepth = [&tooDeep, limit = *maxDepth](int depth, json::parse_event_t, json&) {
      tooDeep = tooDeep || depth > limit;
      return !tooDeep;
    };
  }
  json parsed = json::parse(text, watchDepth, false);
  if (tooDeep || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace kestrune::base
