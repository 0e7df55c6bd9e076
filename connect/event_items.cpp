#include "connect/event_items.hpp"

#include "platform/files.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

OpenItem classify(const std::string& argument) {
  const auto scheme = platform::peekScheme(argument);
  if (!scheme) return {OpenItem::Kind::File, platform::absolutePath(argument)};
  // Every file address is a file; one that names no local path is a file
  // that nothing can be read from. A query or a fragment is not part of the
  // path ("?" and "#" in a file's name are written escaped): the file is the
  // one the path names, whatever the URI parser would make of the rest
  // (GLib 2.74 gives no path for them, 2.84 drops them).
  if (*scheme == "file") {
    const std::string path = argument.substr(0, argument.find_first_of("?#"));
    return {OpenItem::Kind::File, platform::pathFromFileUri(path).value_or("")};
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
