/*
 * Turns core dumps off for the process.
 */
#include <sys/prctl.h>
#include <sys/resource.h>

#include "common/core_files.hpp"

namespace kestrune::common {

bool forbidCoreFiles() {
  const rlimit none{0, 0};
  return ::setrlimit(RLIMIT_CORE, &none) == 0;
}

bool forbidDumps() {
  // Kept rather than returned at once, so that prctl runs even when the limit fails.
  const bool limited = forbidCoreFiles();
  return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
}

}  // namespace kestrune::common
