// Modal alerts. A dialog has a title, a body shown as plain text and its
// buttons, the first of them the default.
#pragma once

#include <string>
#include <vector>

namespace kestrune::common {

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

// No display: the dialog goes to standard error and takes its default button.
extern const DialogBackend stderrDialogs;

// Writes a dialog's title and its body to standard error, a line each: what
// a user without a display gets of any dialog, the sign-in dialog included.
void printDialog(const std::string& title, const std::string& body);

// The alert program's name in the bundle, and its two ways of running: a
// fatal dialog (ends with status 1) and a question (ends with the index of
// the chosen button, kDismissed when none was chosen). The dialog comes on
// its standard input. After the mode, kRunMarker and the command line of the
// launcher run that the dialog ends may follow; they are not read.
inline constexpr const char* kAlertProgram = "kestrune-alert";
inline constexpr const char* kFatalMode = "--fatal";
inline constexpr const char* kAskMode = "--ask";
inline constexpr const char* kRunMarker = "--run";
inline constexpr int kDismissed = 255;

}  // namespace kestrune::common
