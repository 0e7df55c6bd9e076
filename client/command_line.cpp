#include "client/command_line.hpp"

#include <algorithm>

namespace kestrune::client {

std::optional<int> argsFromDescriptor(const std::vector<std::string>& argv) {
  if (argv.size() != 2 || !argv[1].starts_with(kArgsFromPrefix)) return std::nullopt;
  const std::string_view digits = std::string_view(argv[1]).substr(kArgsFromPrefix.size());
  const bool decimal =
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Nine digits always fit in an int; no descriptor number needs more.
  if (digits.empty() || digits.size() > 9 || !decimal) return std::nullopt;
  int fd = 0;
  for (char c : digits) fd = fd * 10 + (c - '0');
  return fd;
}

std::string usageText() {
  return std::string(kProgramName) + ": usage: " + kProgramName +
         " /args-from:fd:N\n"
         "  reads the argument list from the open descriptor N, one argument per line,\n"
         "  and runs the system's FreeRDP client with it.\n";
}

std::vector<std::string> splitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    lines.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text.append(arg).push_back('\n');
  return text;
}

}  // namespace kestrune::client
