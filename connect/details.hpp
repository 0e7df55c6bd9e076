// The connection details of a redeemed link, and the session arguments.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/texts.hpp"

namespace kestrune::connect {

// The alert for details that cannot be used.
using base::kDetailsAlert;

// True for 1 to 199 characters of "A-Z a-z 0-9 . - _ : @ \".
bool safeValue(std::string_view value);

struct Details {
  std::string host;
  std::string username;
  std::string password;
  int port = 0;                     // 1 to 65535, as checkDetails sets it
  std::optional<std::string> name;  // only a name fit for the window title
};

// The details in the answer, checked in order; nothing when any is unusable.
std::optional<Details> checkDetails(const nlohmann::json& answer);

// The client's window title for the computer `name`: "/title:" and the
// alert title, a dash and the name.
std::string titleArg(const std::string& name);

// "/v:HOST:PORT", "/u:USER", "/p:PASSWORD" and, with a name, the title.
std::vector<std::string> sessionArgs(const Details& details);

// Checks the details, warns about a tunnel, and hands the session over to the
// RDP client. Never returns.
[[noreturn]] void connectWithDetails(const nlohmann::json& answer);

}  // namespace kestrune::connect
