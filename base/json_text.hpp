// Reading JSON text from outside: answers, settings files.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string_view>

namespace kestrune::base {

// No JSON text from outside nests deeper than this many levels; a deeper one
// counts as no JSON. Writing such a text back would recurse as deep as it
// nests, and its indentation would cost the square of its depth.
inline constexpr int kMaxJsonDepth = 512;

// The object that `text` holds; nothing when the text is not JSON, its top
// level is not an object, or it nests deeper than `kMaxJsonDepth` levels.
// JSON text holds no NUL byte: the parser would take one for the end of the
// text and ignore whatever follows it, so such a text is not JSON.
std::optional<nlohmann::json> parseJsonObject(std::string_view text);

// The same, keeping only the members named in `keys` whose values are not
// objects or arrays: for a reader that looks at nothing else. Whatever the
// text holds besides costs no memory.
std::optional<nlohmann::json> parseJsonMembers(std::string_view text,
                                               std::span<const std::string_view> keys);

}  // namespace kestrune::base
