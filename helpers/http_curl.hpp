// The fetch program's HTTP exchange, by libcurl.
#pragma once

#include "common/http.hpp"

namespace kestrune::helpers {

// POSTs the request and waits for the answer: no proxy of any setting or
// variable, no cookies, no cache, standard certificate verification, the
// request's limits, no redirects followed, http and https only. An option
// the transport refuses fails the exchange.
common::HttpAnswer postJson(const common::HttpRequest& request);

}  // namespace kestrune::helpers
