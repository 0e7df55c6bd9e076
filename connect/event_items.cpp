#include "connect/event_items.hpp"

#include "platform/files.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

OpenItem classify(const std::string& argument) {
  const auto scheme = platform::peekScheme(argument);
  if (!scheme) return {OpenItem::Kind::File, platform::absolutePath(argument)};
  if (*scheme == "file") {
    // A file address that names no local path is no file to open.
    if (auto path = platform::pathFromFileUri(argument)) return {OpenItem::Kind::File, *path};
  }
  return {OpenItem::Kind::Link, argument};
}

}  // namespace

std::vector<OpenItem> openEventFrom(const std::vector<std::string>& arguments) {
  std::vector<OpenItem> items;
  for (const auto& argument : arguments) {
    if (argument.empty() || argument.front() == '-') continue;
    items.push_back(classify(argument));
  }
  return items;
}

}  // namespace kestrune::connect
