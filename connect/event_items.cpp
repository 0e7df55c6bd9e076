#include "connect/event_items.hpp"

#include "platform/files.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

OpenItem classify(const std::string& argument) {
  const auto scheme = platform::peekScheme(argument);
  if (!scheme) return {OpenItem::Kind::File, platform::absolutePath(argument)};
  // Every file address is a file; one that names no local path is a file
  // that nothing can be read from.
  if (*scheme == "file") {
    return {OpenItem::Kind::File, platform::pathFromFileUri(argument).value_or("")};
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
