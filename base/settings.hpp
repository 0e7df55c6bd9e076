// The bundle's two settings, read from Info.json in the bundle root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::base {

inline constexpr const char* kWebSetting = "KestruneWeb";
inline constexpr const char* kApiSetting = "KestruneAPI";

// The text value of `key` in a settings document (one JSON object); nothing
// when the document is not an object, the key is absent or its value is not
// a text. An empty text stays an empty text.
std::optional<std::string> settingFrom(std::string_view document, std::string_view key);

// `settingFrom` on the running bundle's Info.json; a missing or unreadable
// file means every key is absent.
std::optional<std::string> plistValue(std::string_view key);

}  // namespace kestrune::base
