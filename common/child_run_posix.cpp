#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "common/child_run.hpp"
#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"

namespace kestrune::common {
namespace {

using Clock = std::chrono::steady_clock;

// How long to sleep between looks when the child's end cannot be watched
// (no pidfd) and no earlier look is due.
constexpr std::chrono::milliseconds kUnwatchedInterval{200};

// The most written into or read from a pipe at once.
constexpr std::size_t kChunk = 65536;

// While it lives, children can be waited for: a process started with
// SIGCHLD ignored has its children reaped by the kernel, and their exit
// statuses are lost. What was there is put back, so that a program this
// process becomes inherits it.
class DefaultSigchld {
 public:
  DefaultSigchld() {
    struct sigaction waitable {};
    waitable.sa_handler = SIG_DFL;
    sigemptyset(&waitable.sa_mask);
    restore_ = ::sigaction(SIGCHLD, &waitable, &saved_) == 0;
  }
  ~DefaultSigchld() {
    if (restore_) ::sigaction(SIGCHLD, &saved_, nullptr);
  }
  DefaultSigchld(const DefaultSigchld&) = delete;
  DefaultSigchld& operator=(const DefaultSigchld&) = delete;

 private:
  struct sigaction saved_ {};
  bool restore_ = false;
};

// Our end of one of the child's pipes (non-blocking; closed when done),
// and how far it has come.
struct Stream {
  int number = -1;
  Descriptor ours;
  const Fed* fed = nullptr;
  const Collected* collected = nullptr;
  std::size_t done = 0;  // bytes written or handed over
  bool cut = false;
};

// Writes what the pipe takes now; closes it once everything is written or
// the child's end has gone.
void feed(Stream& stream) {
  const std::string_view rest = stream.fed->bytes.substr(stream.done);
  if (!rest.empty()) {
    ssize_t written = -1;
    int error = 0;
    withoutSigpipe([&] {
      written = ::write(stream.ours.get(), rest.data(), std::min(rest.size(), kChunk));
      error = errno;
      return written >= 0;
    });
    if (written < 0 && (error == EAGAIN || error == EINTR)) return;
    if (written > 0) stream.done += static_cast<std::size_t>(written);
    if (written > 0 && stream.done < stream.fed->bytes.size()) return;
  }
  stream.ours.reset();
}

// Hands over one piece of what the pipe holds now; false when it held
// nothing now, or has ended.
bool collect(Stream& stream) {
  char buffer[kChunk];
  const ssize_t got = ::read(stream.ours.get(), buffer, sizeof buffer);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return errno == EINTR;
  if (got <= 0) {
    stream.cut = got < 0;
    stream.ours.reset();
    return false;
  }
  std::string_view bytes(buffer, static_cast<std::size_t>(got));
  const auto& limit = stream.collected->limit;
  if (limit && stream.done + bytes.size() > *limit) {
    bytes = bytes.substr(0, *limit - stream.done);
    stream.cut = true;
    stream.ours.reset();
  }
  stream.done += bytes.size();
  if (!bytes.empty() && stream.collected->seen) stream.collected->seen(bytes);
  return stream.ours.valid();
}

// Hands over what the pipe holds once the child has ended: no more than is
// there now, since a process the child left may go on writing.
void drain(Stream& stream) {
  int held = 0;
  if (::ioctl(stream.ours.get(), FIONREAD, &held) != 0) return;
  for (std::size_t taken = 0; stream.ours.valid() && taken < static_cast<std::size_t>(held);) {
    const std::size_t before = stream.done;
    if (!collect(stream)) return;
    taken += stream.done - before;
  }
}

// How long the next poll may wait: until the next look, and no longer than
// kUnwatchedInterval when the child's end cannot be watched; -1: no limit.
int pollTimeout(const std::optional<Clock::time_point>& nextLook, bool endWatched) {
  std::optional<std::chrono::milliseconds> wait;
  if (nextLook) {
    wait = std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(*nextLook - Clock::now()));
  }
  if (!endWatched) wait = std::min(wait.value_or(kUnwatchedInterval), kUnwatchedInterval);
  return wait ? static_cast<int>(wait->count()) : -1;
}

// What to poll: the pidfd when there is one, then every open stream.
void pollEntries(int pidfd, const std::vector<Stream>& streams, std::vector<pollfd>* entries) {
  entries->clear();
  if (pidfd >= 0) entries->push_back({pidfd, POLLIN, 0});
  for (const Stream& stream : streams) {
    if (stream.ours.valid()) {
      entries->push_back({stream.ours.get(), static_cast<short>(stream.fed ? POLLOUT : POLLIN), 0});
    }
  }
}

// Writes into or reads from each open stream whose entry, from `first` on,
// the poll found ready.
void serveReady(const std::vector<pollfd>& entries, std::size_t first,
                std::vector<Stream>* streams) {
  std::size_t entry = first;
  for (Stream& stream : *streams) {
    if (!stream.ours.valid()) continue;
    if (entries[entry++].revents == 0) continue;
    if (stream.fed) {
      feed(stream);
    } else {
      collect(stream);
    }
  }
}

// Serves the pipes and looks at the child until it ends; its wait status.
std::optional<int> serveUntilEnd(pid_t pid,
                                 const std::function<std::chrono::milliseconds(pid_t)>& watch,
                                 std::vector<Stream>* streams) {
  const Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::optional<Clock::time_point> nextLook;
  if (watch) nextLook = Clock::now();
  std::vector<pollfd> entries;
  for (;;) {
    if (nextLook && Clock::now() >= *nextLook) nextLook = Clock::now() + watch(pid);
    pollEntries(pidfd.get(), *streams, &entries);
    // A poll that fails (it should not) is a sleep, and a look with waitpid.
    const bool failed =
        ::poll(entries.data(), entries.size(), pollTimeout(nextLook, pidfd.valid())) < 0 &&
        errno != EINTR;
    if (failed) std::this_thread::sleep_for(kUnwatchedInterval);
    serveReady(entries, pidfd.valid() ? 1 : 0, streams);
    if (pidfd.valid() && !failed) {
      if (entries[0].revents != 0) return awaitProcess(pid);
      continue;
    }
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
  }
}

}  // namespace

ChildEnd runChild(const std::string& path, const std::vector<std::string>& argv,
                  const ChildRun& run) {
  ChildEnd end;
  const DefaultSigchld waitable;
  SpawnOptions options;
  static_cast<ChildSetting&>(options) = run;
  std::vector<Stream> streams;
  std::vector<Descriptor> theirs;  // the child's pipe ends, closed once it has them
  for (const ChildDescriptor& descriptor : run.descriptors) {
    if (const auto* passed = std::get_if<Passed>(&descriptor.gets)) {
      options.placed.push_back({descriptor.number, passed->fd});
      continue;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      end.execError = errno;
      return end;
    }
    Stream stream{descriptor.number, Descriptor(), std::get_if<Fed>(&descriptor.gets),
                  std::get_if<Collected>(&descriptor.gets)};
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    theirs.push_back(std::move(stream.fed ? readEnd : writeEnd));
    stream.ours = std::move(stream.fed ? writeEnd : readEnd);
    // Only our end never blocks; the child's stays as programs expect it.
    ::fcntl(stream.ours.get(), F_SETFL, O_NONBLOCK);
    options.placed.push_back({descriptor.number, theirs.back().get()});
    streams.push_back(std::move(stream));
  }
  const auto child = spawnProcess(path, argv, options);
  end.execError = child ? child->execError : errno;
  theirs.clear();
  if (!child) return end;
  end.made = true;
  end.waitStatus = serveUntilEnd(child->pid, run.watch, &streams);
  for (Stream& stream : streams) {
    if (stream.collected && stream.ours.valid()) drain(stream);
    if (stream.cut) end.cut.push_back(stream.number);
  }
  return end;
}

}  // namespace kestrune::common
