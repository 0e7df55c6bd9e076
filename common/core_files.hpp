// Core files: a process that holds the token or the password must leave
// none, since a core file holds the whole memory of the process.
#pragma once

namespace kestrune::common {

// Sets RLIMIT_CORE to 0, soft and hard, so that neither this process nor
// anything it starts or becomes can raise it again; false when that fails.
bool forbidCoreFiles();

// Also makes this process not dumpable (no core file even where a core
// pattern hands it to a program, no ptrace by the user's other processes).
// It holds until the next exec.
bool forbidDumps();

}  // namespace kestrune::common
