/*
 * Translates the wait status of the ended client into the hook's status and the adapter's own.
 */
#include "client/exit_status.hpp"

#include <sys/wait.h>

#include <csignal>

#include "common/client_contract.hpp"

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
  // Tested before the SDL case, so a refused certificate wins over an end on this side.
  if (status != 0 && ending.certificateRefused) return common::kCertificateRefusedStatus;
  // The log's word outranks the timing. Without it, an SDL status 131 at 100 ms becomes 11, and at
  // 2000 ms stays 131.
  const bool endedHere = ending.cancelled
                             ? *ending.cancelled
                             : ending.sinceConnected && *ending.sinceConnected <= kEndedHereWithin;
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
