#include "connect/open_item.hpp"

#include <limits>

#include "base/alert.hpp"
#include "base/support_folder.hpp"
#include "connect/file_session.hpp"
#include "connect/link.hpp"
#include "connect/redeem.hpp"
#include "launch/handover.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::connect {
namespace {

// The copy's path; the copy is remade unless the user opened the copy itself,
// by whatever path. A new copy replaces the old one in one step, so that
// "last.rdp" is never missing while a copy succeeds; when the opened file
// cannot be copied, the old copy goes, so that "last.rdp" never names a file
// other than the one the user chose. Failures are not reported here: the
// file's own reading decides. Nothing without a support folder.
std::optional<std::string> copyToSupportFolder(const std::string& opened) {
  const auto folder = base::supportFolder();
  if (!folder) return std::nullopt;
  std::string copy = platform::joinPath(*folder, "last.rdp");
  if (!platform::sameFile(opened, copy) && !platform::copyFile(opened, copy)) {
    platform::removeFile(copy);
  }
  return copy;
}

// A regular file, but larger than the reader takes.
bool tooLarge(const std::string& path) {
  return platform::isPlainFile(path, std::numeric_limits<std::size_t>::max()) &&
         !platform::isPlainFile(path, kConnectionFileLimit);
}

void dropCopy() {
  if (const auto folder = base::supportFolder()) {
    platform::removeFile(platform::joinPath(*folder, "last.rdp"));
  }
}

[[noreturn]] void openConnectionFile(const std::string& path) {
  // Without a usable home folder the client would have no settings file.
  if (!base::supportFolder()) base::alertAndQuit(launch::kStartAlert);
  // A file that cannot be read names no computer. One past the reader's
  // limit is not copied either, and the last copy stays as it was; of any
  // other the last copy goes, as when a copy fails.
  const auto bytes = platform::readFile(path, kConnectionFileLimit);
  if (!bytes) {
    if (!tooLarge(path)) dropCopy();
    base::alertAndQuit(kNoComputerAlert);
  }
  copyToSupportFolder(path);
  connectWithFile(path, *bytes);
}

[[noreturn]] void openLink(const std::string& link) {
  const auto token = tokenFromLink(link);
  if (!token) base::alertAndQuit(kLinkAlert);
  launchWithToken(*token);
}

}  // namespace

void openItem(const OpenItem& item) {
  if (item.kind == OpenItem::Kind::File) openConnectionFile(item.text);
  openLink(item.text);
}

}  // namespace kestrune::connect
