// One HTTP exchange with the service's API.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

struct HttpRequest {
  std::string address;
  std::string contentType;
  std::string body;
};

struct HttpAnswer {
  bool failed = false;              // the transport reported an error
  std::optional<std::string> body;  // the response body, when one came
  long status = 0;                  // the HTTP status, 0 without a response
};

// POSTs the request and waits for the answer: no proxy of any setting or
// variable, no cookies, no cache, standard certificate verification,
// 15-second time-outs for connecting and for a stall (no byte either way,
// headers and handshakes included), 60 seconds for the whole exchange, no
// redirects followed, http and https only. An option the transport refuses
// fails the exchange.
HttpAnswer postJson(const HttpRequest& request);

}  // namespace kestrune::platform
