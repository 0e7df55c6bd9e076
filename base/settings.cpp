#include "base/settings.hpp"

#include "base/json_text.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::base {
namespace {

// Info.json holds two short texts; a larger file is no bundle's and counts as
// unreadable.
constexpr std::size_t kMaxInfoBytes = 1024 * 1024;

}  // namespace

std::optional<std::string> settingFrom(std::string_view document, std::string_view key) {
  const auto settings = parseJsonObject(document);
  if (!settings) return std::nullopt;
  const auto found = settings->find(key);
  if (found == settings->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> plistValue(std::string_view key) {
  const auto root = common::bundleRoot();
  if (!root) return std::nullopt;
  const auto document = platform::readFile(platform::joinPath(*root, "Info.json"), kMaxInfoBytes);
  if (!document) return std::nullopt;
  return settingFrom(*document, key);
}

}  // namespace kestrune::base
