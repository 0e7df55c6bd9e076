/*
 * Supplies the help text and the version line for main to print.
 */
#include "app/usage.hpp"

#include "base/texts.hpp"

namespace kestrune::app {

std::string usageText() {
  return base::kUsageText;
}

std::string versionText() {
  return std::string("kestrune ") + KESTRUNE_VERSION + "\n";
}

}  // namespace kestrune::app
