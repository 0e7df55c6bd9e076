// Starting a program as a child of this process and waiting for its end:
// the one way the launcher and the RDP client adapter start programs
// (common/child_run.hpp runs one to its end over these).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune::common {

// What a child gets besides its descriptors.
struct ChildSetting {
  // Exactly these "NAME=VALUE" entries; nothing: this process's environment.
  std::optional<std::vector<std::string>> environment;
  bool endsWithParent = false;  // killed when this process ends
  std::string execFailure;      // written to its standard error when it cannot run
};

// One of the child's descriptors: `source`, one of this process's, under
// the number `number`.
struct Placement {
  int number = -1;
  int source = -1;
};

// What a child gets: its setting, and the descriptors placed in it (no
// number twice) besides the ones it inherits. Every descriptor is placed as
// if at once: a source may be another one's number.
struct SpawnOptions : ChildSetting {
  std::vector<Placement> placed;
};

// A started child: its id, and the error of its exec when the program could
// not be run (the child has then exited with 126 when the file is there but
// cannot be run, else 127).
struct Spawned {
  pid_t pid = -1;
  int execError = 0;
};

// Starts the program at `path` (no search of PATH) with `argv` and
// `options`, and waits until the child runs it or has failed to. Nothing
// when no child could be made.
std::optional<Spawned> spawnProcess(const std::string& path, const std::vector<std::string>& argv,
                                    const SpawnOptions& options);

// Waits for the child's end, through interrupting signals; its wait status,
// nothing when the end cannot be learnt.
std::optional<int> awaitProcess(pid_t pid);

}  // namespace kestrune::common
