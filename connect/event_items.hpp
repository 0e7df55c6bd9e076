// The open event: the links and files the desktop asks the launcher to open.
#pragma once

#include <string>
#include <vector>

namespace kestrune::connect {

struct OpenItem {
  enum class Kind { File, Link };
  Kind kind;
  // An absolute path for a file (empty when a file address names no local
  // path), the address for a link.
  std::string text;
};

// The open event carried by the command line: every argument that does not
// begin with "-", in order. An argument with a URI scheme other than "file"
// is a link; a "file:" URI or a plain path is a local file, made absolute
// against the working folder.
std::vector<OpenItem> openEventFrom(const std::vector<std::string>& arguments);

}  // namespace kestrune::connect
