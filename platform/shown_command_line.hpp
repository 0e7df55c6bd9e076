// The launcher's command line as another process may show it: every process
// on the computer can read a command line for as long as the process runs.
#pragma once

#include <string>
#include <vector>

namespace kestrune::platform {

// `argv` with the query and fragment of every link cut off
// ("kestrune://connect?t=TOKEN" becomes "kestrune://connect"), so that the
// token a link carries is not shown. A link is an argument that starts with
// a URI scheme other than "file"; every other argument stays as it is.
std::vector<std::string> withoutLinkQueries(std::vector<std::string> argv);

}  // namespace kestrune::platform
