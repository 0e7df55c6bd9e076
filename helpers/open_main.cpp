// kestrune-open: hands the address on standard input to the desktop's
// default handler for its scheme (the browser, for the website), for the
// launcher, which links no GIO. Ends with status 1, and says why on standard
// error, when no handler could be started.
#include <cstdio>
#include <exception>

#include "common/descriptor_io.hpp"
#include "common/helper_messages.hpp"
#include "helpers/browser_gio.hpp"

int main() {
  using namespace kestrune::helpers;
  namespace common = kestrune::common;
  try {
    const auto address = common::readAll(0, common::kAddressMessageLimit);
    if (!address || address->empty()) {
      std::fprintf(stderr, "kestrune-open: no address on standard input\n");
      return 2;
    }
    if (const auto failure = openWithDefaultHandler(*address)) {
      std::fprintf(stderr, "kestrune-open: cannot open %s: %s\n", address->c_str(),
                   failure->c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrune-open: %s\n", error.what());
    return 1;
  }
}
