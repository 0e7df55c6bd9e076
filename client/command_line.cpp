/*
 * Turns the adapter's single argument into a descriptor number, and supplies the usage text for
 * when that fails.
 */
#include "client/command_line.hpp"

#include <algorithm>
#include <string_view>

#include "common/client_contract.hpp"

namespace kestrune::client {

std::optional<int> argsFromDescriptor(const std::vector<std::string>& argv) {
  if (argv.size() != 2 || !argv[1].starts_with(common::kArgsFromPrefix)) return std::nullopt;
  const std::string_view digits =
      std::string_view(argv[1]).substr(std::string_view(common::kArgsFromPrefix).size());
  // all_of holds for an empty range, so emptiness is tested separately below.
  const bool decimal =
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Nine digits always fit in an int; no descriptor number needs more.
  if (digits.empty() || digits.size() > 9 || !decimal) return std::nullopt;
  int fd = 0;
  // For "12" the value goes from 0 to 1 to 12. Leading zeros are accepted, so "007" gives 7.
  for (char c : digits) fd = fd * 10 + (c - '0');
  return fd;
}

std::string usageText() {
  const std::string name = common::kClientName;
  return name + ": usage: " + name + " " + common::kArgsFromPrefix +
         "N\n"
         "  reads the argument list from the open descriptor N, one argument per line,\n"
         "  and runs the system's FreeRDP client with it.\n";
}

}  // namespace kestrune::client
