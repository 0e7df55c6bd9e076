// kestrune-fetch: one HTTP exchange for the launcher. Reads the request from
// standard input, posts it, and writes the answer to standard output.
#include <cstdio>
#include <exception>

#include "common/descriptor_io.hpp"
#include "common/helper_messages.hpp"
#include "helpers/http_curl.hpp"

int main() {
  using namespace kestrune::helpers;
  namespace common = kestrune::common;
  try {
    const auto input = common::readAll(0, common::kRequestMessageLimit);
    const auto request = input ? common::requestFrom(*input) : std::nullopt;
    if (!request) {
      std::fprintf(stderr, "kestrune-fetch: no request on standard input\n");
      return 2;
    }
    const common::HttpAnswer answer = postJson(*request);
    const bool written = common::writeAll(1, common::answerMessageHead(answer)) &&
                         (answer.failed || !answer.body || common::writeAll(1, *answer.body));
    return written ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrune-fetch: %s\n", error.what());
    return 1;
  }
}
