#include "base/alert.hpp"

#include <cstdlib>

#include "base/texts.hpp"

namespace kestrune::base {

platform::Dialog fatalAlert(const std::string& body) {
  return {kAlertTitle, body, {}};
}

void alertAndQuit(const std::string& body) {
  const platform::Dialog alert = fatalAlert(body);
  // With a display the alert program takes the process over and ends it
  // with status 1; without one, or without the program, the alert goes to
  // standard error.
  platform::replaceWithFatalDialog(alert);
  platform::stderrDialogs.run(alert);
  std::exit(1);
}

}  // namespace kestrune::base
