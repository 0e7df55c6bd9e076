/*
 * Wraps a message in the titled alert, runs that dialog, then ends the process with status 1.
 */
#include "app/alert.hpp"

#include <cstdlib>

#include "app/texts.hpp"

namespace kestrune::app {

platform::Dialog fatalAlert(const std::string& body) {
  return {texts::kAlertTitle, body, {}};
}

void alertAndQuit(const std::string& body) {
  platform::runDialog(fatalAlert(body));
  std::exit(1);
}

}  // namespace kestrune::app
