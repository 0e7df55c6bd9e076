#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/descriptor.hpp"
#include "platform/descriptor_io.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::platform {
namespace {

// `durable`: the bytes reach the disk before the rename, so that a crash
// leaves the old file or the new one, never an empty one.
bool replaceFile(const std::string& path, const std::string& bytes, bool durable) {
  std::string temporary = path + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return false;
  // mkostemp makes the file private; give it the usual mode of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(file.get(), 0666 & ~mask);
  const bool written = writeAll(file.get(), bytes) && (!durable || ::fsync(file.get()) == 0);
  if (!file.close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (entryAt(path) == Entry::Folder) return true;
  const std::string parent = parentFolder(path);
  if (parent != path && parent != "." && parent != "/") makeFolders(parent);
  return ::mkdir(path.c_str(), 0777) == 0 || entryAt(path) == Entry::Folder;
}

Entry entryAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? Entry::Missing : Entry::Other;
  return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

std::optional<std::string> readFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::string bytes;
  std::vector<char> chunk(65536);
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
  return replaceFile(path, bytes, true);
}

// A copy does not wait for the disk: its source is still there, and every
// open makes it anew. The wait was most of a connection file's opening.
bool copyFile(const std::string& from, const std::string& to) {
  const auto bytes = readFile(from);
  return bytes && replaceFile(to, *bytes, false);
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return path;
  return joinPath(buffer.data(), path);
}

}  // namespace kestrune::platform
