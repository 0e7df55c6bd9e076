#include "base/alert.hpp"

#include <cstdlib>

#include "base/support_folder.hpp"
#include "base/text_measure.hpp"
#include "base/texts.hpp"

namespace kestrune::base {
namespace {

// The RDP client is given the support folder as its configuration folder,
// and its exit hook inherits it. The toolkit would then read its settings
// (font, theme, scaling) from there; with the variable gone it reads the
// user's own folder. The process ends with the alert, so nothing else sees
// the change.
void useUsersToolkitSettings() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const auto home = homeFolder();
  if (config != nullptr && home && config == supportFolderUnder(*home)) {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace

common::Dialog fatalAlert(const std::string& body) {
  // The body may be the server's text: shown whole, with no control
  // character reaching the screen or the terminal.
  return {kAlertTitle, displayable(body), {}};
}

void alertAndQuit(const std::string& body) {
  const common::Dialog alert = fatalAlert(body);
  useUsersToolkitSettings();
  // With a display the alert program takes the process over and ends it
  // with status 1; without one, or without the program, the alert goes to
  // standard error.
  platform::replaceWithFatalDialog(alert);
  common::stderrDialogs.run(alert);
  std::exit(1);
}

}  // namespace kestrune::base
