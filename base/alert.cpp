#include "base/alert.hpp"

#include <cstdlib>

#include "base/texts.hpp"

namespace kestrune::base {

platform::Dialog fatalAlert(const std::string& body) {
  return {kAlertTitle, body, {}};
}

void alertAndQuit(const std::string& body) {
  platform::runDialog(fatalAlert(body));
  std::exit(1);
}

}  // namespace kestrune::base
