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

// The copy's path; the copy is remade unless the user opened the copy itself,
// by whatever path. A new copy replaces the old one in one step, so that
// "last.rdp" is never missing while a copy succeeds; when the opened file
// cannot be copied, the old copy goes, so that the client never opens a file
// other than the one the user chose. Failures are not reported: the client
// names a missing file in its own way. Nothing without a support folder.
std::optional<std::string> copyToSupportFolder(const std::string& opened) {
  const auto folder = base::supportFolder();
  if (!folder) return std::nullopt;
  std::string copy = platform::joinPath(*folder, "last.rdp");
  if (!platform::sameFile(opened, copy) && !platform::copyFile(opened, copy)) {
    platform::removeFile(copy);
  }
  return copy;
}

[[noreturn]] void openConnectionFile(const std::string& path) {
  const auto copy = copyToSupportFolder(path);
  // Without a usable home folder there is no path to give the client.
  if (!copy) base::alertAndQuit(launch::kStartAlert);
  launch::execWithArgs(fileArgs(*copy, launch::fixedArgs()));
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
