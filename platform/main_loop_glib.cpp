/*
 * Moves each task to the heap and hands it to a GLib source on the default main context, which
 * runs it once and then deletes it through the destroy callback; tasks queued before the loop
 * starts wait for it.
 */
#include <glib.h>

#include <memory>

#include "platform/main_loop.hpp"

namespace kestrune::platform {
namespace {

gboolean runOnce(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void destroyTask(gpointer data) {
  delete static_cast<Task*>(data);
}

}  // namespace

void runWhenIdle(Task task) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runOnce, new Task(std::move(task)), destroyTask);
}

void runAfter(unsigned milliseconds, Task task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, runOnce, new Task(std::move(task)),
                     destroyTask);
}

void runMainLoop() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace kestrune::platform
