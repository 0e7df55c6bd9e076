#include "client/exit_status.hpp"

#include <sys/wait.h>

#include <csignal>

#include "common/client_contract.hpp"

namespace kestrune::client {

bool isCrashSignal(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE ||
         signal == SIGABRT;
}

std::optional<int> hookStatus(Kind kind, const Ending& ending) {
  const int waitStatus = ending.waitStatus;
  if (WIFSIGNALED(waitStatus)) {
    const int signal = WTERMSIG(waitStatus);
    return isCrashSignal(signal) ? std::optional<int>(-signal) : std::nullopt;
  }
  if (!WIFEXITED(waitStatus)) return std::nullopt;
  const int status = WEXITSTATUS(waitStatus);
  if (status != 0 && ending.certificateRefused) return platform::kCertificateRefusedStatus;
  const bool endedHere = ending.cancelled
                             ? *ending.cancelled
                             : ending.sinceConnected && *ending.sinceConnected <= kEndedHereWithin;
  if (kind == Kind::FreeRdp3Sdl && status == kSdlConnectionFailed && endedHere) {
    return kEndedHereStatus;
  }
  return status;
}

int ownStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

}  // namespace kestrune::client
