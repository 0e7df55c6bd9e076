#include "client/exit_status.hpp"

#include <sys/wait.h>

#include <csignal>

namespace kestrune::client {

bool isCrashSignal(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE ||
         signal == SIGABRT;
}

std::optional<int> hookStatus(ClientKind kind, const ClientExit& ending) {
  const int waitStatus = ending.waitStatus;
  if (WIFSIGNALED(waitStatus)) {
    const int signal = WTERMSIG(waitStatus);
    return isCrashSignal(signal) ? std::optional<int>(-signal) : std::nullopt;
  }
  if (!WIFEXITED(waitStatus)) return std::nullopt;
  const int status = WEXITSTATUS(waitStatus);
  const bool endedHere = ending.sinceConnected && *ending.sinceConnected <= kEndedHereWithin;
  if (kind == ClientKind::FreeRdp3Sdl && status == kSdlConnectionFailed && endedHere) {
    return kEndedHereStatus;
  }
  return status;
}

int ownStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

}  // namespace kestrune::client
