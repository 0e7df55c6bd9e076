// The connection details of a redeemed link, and the session arguments.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::connect {

inline constexpr const char* kDetailsAlert = "服务器返回的连接信息不正确，请联系客服。";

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

// "/v:HOST:PORT", "/u:USER", "/p:PASSWORD" and, with a name, the title.
std::vector<std::string> sessionArgs(const Details& details);

// Checks the details, warns about a tunnel, and hands the session over to the
// RDP client. Never returns.
[[noreturn]] void connectWithDetails(const nlohmann::json& answer);

}  // namespace kestrune::connect
