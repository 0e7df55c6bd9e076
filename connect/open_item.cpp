#include "connect/open_item.hpp"

#include "base/alert.hpp"
#include "base/support_folder.hpp"
#include "connect/link.hpp"
#include "connect/redeem.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::connect {
namespace {

// The copy's path; the copy is remade unless the user opened the copy itself.
// Failures are not reported: the client names a missing file in its own way.
std::string copyToSupportFolder(const std::string& opened) {
  const std::string folder = base::supportFolder().value_or(".");
  const std::string copy = platform::joinPath(folder, "last.rdp");
  if (opened != copy) {
    platform::removeFile(copy);
    platform::copyFile(opened, copy);
  }
  return copy;
}

[[noreturn]] void openConnectionFile(const std::string& path) {
  const std::string copy = copyToSupportFolder(path);
  launch::execWithArgs(fileArgs(copy, launch::fixedArgs()));
}

[[noreturn]] void openLink(const std::string& link) {
  const auto token = tokenFromLink(link);
  if (!token) base::alertAndQuit(kLinkAlert);
  launchWithToken(*token);
}

}  // namespace

std::vector<std::string> fileArgs(const std::string& copyPath,
                                  const std::vector<std::string>& fixed) {
  std::vector<std::string> args{copyPath};
  args.insert(args.end(), fixed.begin(), fixed.end());
  return args;
}

void openItem(const OpenItem& item) {
  if (item.kind == OpenItem::Kind::File) openConnectionFile(item.text);
  openLink(item.text);
}

}  // namespace kestrune::connect
