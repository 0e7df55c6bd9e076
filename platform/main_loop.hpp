// The launcher's event loop on the main thread.
#pragma once

#include <functional>

namespace kestrune::platform {

using Task = std::function<void()>;

// Queues `task` to run once when the loop is next idle.
void runWhenIdle(Task task);

// Queues `task` to run once, no sooner than `milliseconds` from now.
void runAfter(unsigned milliseconds, Task task);

// Runs the loop on the calling thread. Every road of the launcher ends the
// process from a task, so the loop never returns.
void runMainLoop();

}  // namespace kestrune::platform
