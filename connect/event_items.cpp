#include "connect/event_items.hpp"

#include "platform/files.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

OpenItem classify(const std::string& argument) {
  const auto scheme = platform::peekScheme(argument);
  if (!scheme) return {OpenItem::Kind::File, platform::absolutePath(argument)};
  // Every file address is a file; one that names no local path is a file
  // that nothing can be read from. A query or a fragment ("?" and "#" are
  // written escaped in a path) is not part of any file's name, and the
  // desktop never adds one: such an address names no file, whatever the
  // URI parser would make of it (GLib 2.74 gives no path, 2.84 drops them).
  if (*scheme == "file") {
    if (argument.find_first_of("?#") != std::string::npos) return {OpenItem::Kind::File, ""};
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
