// The HTTP exchange run by the bundle's fetch program, which links the HTTP
// library so that the launcher does not (as git keeps libcurl in its
// remote helpers). The request goes to the program through a pipe on its
// standard input, never on its command line or in its environment; the
// answer comes back through a pipe on its standard output.
#pragma once

#include "common/http.hpp"

namespace kestrune::platform {

inline constexpr const char* kFetchProgram = "kestrune-fetch";

// `postJson` in the fetch program, waited for without a limit of its own.
// A program that cannot be started, that dies or that answers nothing
// readable counts as a transport error.
common::HttpAnswer postJsonInFetchProgram(const common::HttpRequest& request);

}  // namespace kestrune::platform
