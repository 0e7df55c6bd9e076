// kestrune-alert: shows one dialog for the launcher, which links no toolkit.
// The dialog comes on standard input.
//
//   kestrune-alert --fatal [--run ARGS...]   the fatal alert; ends with status 1
//   kestrune-alert --ask                     a question; ends with the index
//                                            of the chosen button, 255 when
//                                            none was chosen
//   kestrune-alert --login                   the sign-in dialog; the user name
//                                            and password on standard output
//                                            and status 0, or 255 and nothing
// ARGS, the command line of the launcher run that the alert ends, are not
// read.
//
// When no display can be opened the dialog goes to standard error and takes
// its default button, as it would in the launcher.
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "common/descriptor_io.hpp"
#include "common/helper_messages.hpp"
#include "helpers/dialog_gtk.hpp"
#include "helpers/gtk_init.hpp"
#include "helpers/login_window.hpp"

namespace {

using namespace kestrune::helpers;
namespace common = kestrune::common;

constexpr std::size_t kDialogLimit = common::kDialogMessageLimit;

// Shows the dialog that comes on standard input; the index of the chosen
// button (-1: dismissed in any other way), nothing when no dialog came.
std::optional<int> showInputDialog() {
  const auto input = common::readAll(0, kDialogLimit);
  const auto dialog = input ? common::dialogFrom(*input) : std::nullopt;
  if (!dialog) {
    std::fprintf(stderr, "kestrune-alert: no dialog on standard input\n");
    return std::nullopt;
  }
  const common::DialogBackend& backend =
      gtkDialogs.available() ? gtkDialogs : common::stderrDialogs;
  return backend.run(*dialog);
}

// The fatal alert: status 1 however it ends.
int fatalAlert() {
  showInputDialog();
  return 1;
}

// A question: the chosen button's index, common::kDismissed when none was chosen.
int question() {
  const auto answer = showInputDialog();
  return answer && *answer >= 0 ? *answer : common::kDismissed;
}

// The sign-in dialog; without a display its text goes to standard error and
// nothing is answered.
int login() {
  const auto input = common::readAll(0, kDialogLimit);
  const auto dialog = input ? common::loginFrom(*input) : std::nullopt;
  if (!dialog) {
    std::fprintf(stderr, "kestrune-alert: no dialog on standard input\n");
    return common::kDismissed;
  }
  if (!gtkReady()) {
    common::printDialog(dialog->title, dialog->body);
    return common::kDismissed;
  }
  auto answer = runLoginWindow(*dialog);
  if (!answer) return common::kDismissed;
  std::string message = common::credentialsMessage(*answer);
  const bool written = common::writeAll(1, message);
  message.assign(message.size(), '\0');
  answer->password.assign(answer->password.size(), '\0');
  return written ? 0 : common::kDismissed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  if (mode == common::kLoginMode && argc == 2) {
    try {
      return login();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kestrune-alert: %s\n", error.what());
      return common::kDismissed;
    }
  }
  const bool known = (mode == common::kFatalMode || mode == common::kAskMode) &&
                     (argc == 2 || (mode == common::kFatalMode &&
                                    std::string_view(argv[2]) == common::kRunMarker));
  if (!known) {
    std::fprintf(stderr,
                 "usage: kestrune-alert --fatal [--run ARGS...] | --ask | --login, the dialog on "
                 "standard input\n");
    return 2;
  }
  try {
    return mode == common::kFatalMode ? fatalAlert() : question();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrune-alert: %s\n", error.what());
    return mode == common::kFatalMode ? 1 : common::kDismissed;
  }
}
