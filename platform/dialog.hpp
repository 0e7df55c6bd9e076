// Modal alerts. A dialog has a title, a body shown as plain text and its
// buttons, the first of them the default.
#pragma once

#include <string>
#include <vector>

namespace kestrune::platform {

struct Dialog {
  std::string title;
  std::string body;
  std::vector<std::string> buttons;  // empty: one dismiss button
};

// One dialog backend. `run` shows the dialog modally and answers the index of
// the chosen button, or -1 when it was dismissed in any other way.
struct DialogBackend {
  bool (*available)();
  int (*run)(const Dialog&);
};

// A real window on the desktop's display.
extern const DialogBackend gtkDialogs;
// No display: the dialog goes to standard error and takes its default button.
extern const DialogBackend stderrDialogs;

// Shows the dialog with GTK when a display can be opened, else on standard
// error.
int runDialog(const Dialog& dialog);

}  // namespace kestrune::platform
