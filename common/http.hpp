// One HTTP exchange with the service's API.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kestrune::common {

// How long an exchange may take. The launcher always asks for these; the
// request carries them so that the fetch program's tests can ask for less.
struct HttpLimits {
  // Connecting, and a stall: no byte either way, headers and handshakes
  // included.
  std::chrono::milliseconds connect = std::chrono::seconds(15);
  std::chrono::milliseconds noProgress = std::chrono::seconds(15);
  // The whole exchange, however steadily the bytes come: a user waits this
  // long at most before the unreachable alert.
  std::chrono::milliseconds overall = std::chrono::seconds(60);
  bool operator==(const HttpLimits&) const = default;
};

struct HttpRequest {
  std::string address;
  std::string contentType;
  std::string body;
  HttpLimits limits{};
};

struct HttpAnswer {
  bool failed = false;              // the transport reported an error
  std::optional<std::string> body;  // the response body, when one came
  long status = 0;                  // the HTTP status, 0 without a response
};

}  // namespace kestrune::common
