// The adapter's own command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune::client {

// The descriptor named by the only argument, "/args-from:fd:N" with N a
// decimal number of at most nine digits; nothing for any other vector.
// `argv` holds the program path first.
std::optional<int> argsFromDescriptor(const std::vector<std::string>& argv);

// The text refusing a vector that argsFromDescriptor does not accept.
std::string usageText();

}  // namespace kestrune::client
