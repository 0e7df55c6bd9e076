#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::platform {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool isRegularOfAtMost(const struct stat& info, std::size_t limit) {
  return S_ISREG(info.st_mode) && info.st_size >= 0 &&
         static_cast<std::uintmax_t>(info.st_size) <= limit;
}

// How often a path is looked at again when what was opened is not what was
// looked at: another writer renaming its whole file into place (another
// launcher's settings file) is read as the file now there.
constexpr int kLooks = 3;

// Opens a regular file of at most `limit` bytes for reading. What lies at the
// path is looked at before it is opened, so that no device or FIFO is ever
// opened, and again after, so that a swap in between is noticed; the open
// itself never waits.
common::Descriptor openPlain(const std::string& path, std::size_t limit, struct stat& info) {
  for (int look = 0; look < kLooks; ++look) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !isRegularOfAtMost(before, limit)) {
      return common::Descriptor();
    }
    common::Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return common::Descriptor();
    if (info.st_dev == before.st_dev && info.st_ino == before.st_ino) {
      return isRegularOfAtMost(info, limit) ? std::move(file) : common::Descriptor();
    }
  }
  return common::Descriptor();
}

// Copies `length` bytes from `offset` in the kernel, else through a chunk.
bool copyRange(int in, int out, off_t offset, off_t length) {
  off_t from = offset;
  off_t to = offset;
  while (length > 0) {
    const ssize_t n = ::copy_file_range(in, &from, out, &to, static_cast<std::size_t>(length), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;         // not between these files: copy it here
    if (n == 0) return true;  // the file ended early
    length -= n;
  }
  if (length <= 0) return true;
  std::vector<char> chunk(kChunk);
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(length, kChunk));
    const ssize_t n = ::pread(in, chunk.data(), want, from);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (::lseek(out, to, SEEK_SET) < 0 ||
        !common::writeAll(out, std::string(chunk.data(), static_cast<std::size_t>(n)))) {
      return false;
    }
    from += n, to += n, length -= n;
  }
  return true;
}

// Copies the first `size` bytes of `in` to `out`, the data only: the holes of
// a sparse file stay holes.
bool copyData(int in, int out, off_t size) {
  for (off_t at = 0; at < size;) {
    off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) data = at;                // no hole finding here: all is data
    if (data >= size) break;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    if (!copyRange(in, out, data, hole - data)) return false;
    at = hole;
  }
  return ::ftruncate(out, size) == 0;
}

mode_t umaskNow() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Catchable signals held back for a few system calls, so that nothing ends
// the process between them.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_{};
};

// A name beside `target` that nothing else uses at the moment.
std::string scratchName(const std::string& target, int attempt) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return target + "." + std::to_string(::getpid()) + "-" + std::to_string(now) + "-" +
         std::to_string(attempt);
}

// A file being made for `target`. It has no name until it is placed, so a run
// that ends on the way leaves nothing behind; where the file system cannot
// make unnamed files, it has a temporary name, removed on every failure.
class PendingFile {
 public:
  PendingFile(const std::string& target, Access access) : target_(target) {
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    file_ = common::Descriptor(
        ::open(common::parentFolder(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file_.get() >= 0) return;
    name_ = target + ".XXXXXX";
    file_ = common::Descriptor(::mkostemp(name_.data(), O_CLOEXEC));
    if (file_.get() < 0) {
      name_.clear();
      return;
    }
    // mkostemp makes the file private; a usual file gets the usual mode.
    if (access == Access::Usual) ::fchmod(file_.get(), 0666 & ~umaskNow());
  }
  ~PendingFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int fd() const { return file_.get(); }

  // Renames the file over the target in one step. `durable`: the bytes reach
  // the disk first, so that a crash leaves the old file or the new one, never
  // an empty one.
  bool place(bool durable) {
    if (!file_.valid() || (durable && ::fsync(file_.get()) != 0)) return false;
    HeldSignals held;
    if (name_.empty() && !giveName()) return false;
    if (::close(file_.release()) != 0 || ::rename(name_.c_str(), target_.c_str()) != 0) {
      return false;
    }
    name_.clear();
    return true;
  }

 private:
  bool giveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = scratchName(target_, attempt);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  std::string target_;
  std::string name_;  // empty while the file has no name
  common::Descriptor file_;
};

}  // namespace

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (entryAt(path) == Entry::Folder) return true;
  const std::string parent = common::parentFolder(path);
  if (parent != path && parent != "." && parent != "/") makeFolders(parent);
  return ::mkdir(path.c_str(), 0777) == 0 || entryAt(path) == Entry::Folder;
}

Entry entryAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? Entry::Missing : Entry::Other;
  return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

bool isPlainFile(const std::string& path, std::size_t limit) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && isRegularOfAtMost(info, limit);
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
  struct stat info {};
  common::Descriptor file = openPlain(path, limit, info);
  if (!file.valid()) return std::nullopt;
  // A file that grows while it is read is still held to the limit.
  return common::readAll(file.get(), limit);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, Access access) {
  PendingFile file(path, access);
  return file.fd() >= 0 && common::writeAll(file.fd(), bytes) && file.place(true);
}

// A copy does not wait for the disk: its source is still there, and every
// open makes it anew. The wait was most of a connection file's opening.
bool copyFile(const std::string& from, const std::string& to) {
  struct stat info {};
  common::Descriptor source = openPlain(from, std::numeric_limits<std::size_t>::max(), info);
  if (source.get() < 0) return false;
  PendingFile copy(to, Access::OwnerOnly);
  return copy.fd() >= 0 && copyData(source.get(), copy.fd(), info.st_size) && copy.place(false);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
