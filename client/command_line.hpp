// The adapter's own command line and the argument list it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::client {

inline constexpr const char* kProgramName = "sdl-freerdp-x86_64";
inline constexpr std::string_view kArgsFromPrefix = "/args-from:fd:";

// The descriptor named by the only argument, "/args-from:fd:N" with N a
// decimal number of at most nine digits; nothing for any other vector.
// `argv` holds the program path first.
std::optional<int> argsFromDescriptor(const std::vector<std::string>& argv);

// The text refusing a vector that argsFromDescriptor does not accept.
std::string usageText();

// The argument list in hand-over text: one argument per line feed. Data after
// the last line feed is one more argument; no data is no argument.
std::vector<std::string> splitLines(std::string_view bytes);

// The hand-over text for `args`: each followed by a line feed.
std::string joinLines(const std::vector<std::string>& args);

}  // namespace kestrune::client
