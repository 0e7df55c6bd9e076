#include "client/exit_status.hpp"

#include <sys/wait.h>

namespace kestrune::client {

std::optional<int> hookStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return std::nullopt;
}

int ownStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

}  // namespace kestrune::client
