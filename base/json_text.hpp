// Reading JSON text from outside: answers, settings files.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace kestrune::base {

// The object that `text` holds; nothing when the text is not JSON, its top
// level is not an object, or it nests deeper than `maxDepth` levels (when
// given). JSON text holds no NUL byte: the parser would take one for the end
// of the text and ignore whatever follows it, so such a text is not JSON.
std::optional<nlohmann::json> parseJsonObject(std::string_view text,
                                              std::optional<int> maxDepth = std::nullopt);

}  // namespace kestrune::base
