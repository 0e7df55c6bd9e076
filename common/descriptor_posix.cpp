#include <fcntl.h>
#include <unistd.h>

#include "common/descriptor.hpp"

namespace kestrune::common {

void Descriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<Descriptor> pipeHolding(const std::string& bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  // A pipe may hold less than the bytes by default; ask for room, and never
  // wait for a reader: the reader exists only after this process has
  // started or become it.
  const int wanted = static_cast<int>(bytes.size());
  if (::fcntl(writeEnd.get(), F_GETPIPE_SZ) < wanted) {
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, wanted);
  }
  ::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) | O_NONBLOCK);
  const ssize_t written = bytes.empty() ? 0 : ::write(writeEnd.get(), bytes.data(), bytes.size());
  writeEnd.reset();
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) return std::nullopt;
  return readEnd;
}

bool keepAcrossExec(int fd) {
  return ::fcntl(fd, F_SETFD, 0) == 0;
}

}  // namespace kestrune::common
