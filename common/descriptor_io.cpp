/*
 * Loops over read and write until a whole text has passed, and shields a write from SIGPIPE.
 */
#include "common/descriptor_io.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kestrune::common {

std::optional<std::string> readAll(int fd, std::size_t limit) {
  std::string data;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    // Checked before appending, so data never grows past limit; exactly limit bytes are still
    // accepted, and one more drops the whole result.
    if (data.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    data.append(chunk, static_cast<std::size_t>(n));
  }
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part, so the next one starts behind what was taken.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void withoutSigpipe(const std::function<bool()>& write) {
  sigset_t pipe, saved;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_BLOCK, &pipe, &saved);
  // The signal a failed write left pending is taken, so that it does not
  // arrive once unblocked.
  if (!write() && errno == EPIPE) {
    // A zero timeout only polls, so this returns at once when no signal is pending.
    const timespec now{};
    ::sigtimedwait(&pipe, nullptr, &now);
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace kestrune::common
