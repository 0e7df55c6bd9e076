/*
 * Turns a JSON answer into the client's arguments and launches with them. checkDetails is the
 * gate: sessionArgs joins its fields unchecked, so it relies on Details that passed there. An
 * unusable host, user name, password or port stops the launch with an alert, while an unusable
 * name only costs the window title.
 */
#include "connect/details.hpp"

#include <cmath>

#include "base/alert.hpp"
#include "base/text_measure.hpp"
#include "base/texts.hpp"
#include "common/address.hpp"
#include "connect/tunnel_warning.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"

namespace kestrune::connect {
namespace {

constexpr std::string_view kSafeChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:@\\";

// The pointer reaches into `object` and lives no longer. On JSON that is not an object find gives
// end(), so an array or a number just lacks the member.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The port with any fraction dropped, in a type wide enough that no number
// wraps into range; nothing when the member is missing or not a number.
std::optional<double> portNumber(const nlohmann::json& object) {
  const auto* value = member(object, "port");
  if (value == nullptr || !value->is_number()) return std::nullopt;
  // Asked first because is_number_integer also holds for unsigned values, and one past the signed
  // range would come out negative.
  if (value->is_number_unsigned()) return static_cast<double>(value->get<std::uint64_t>());
  if (value->is_number_integer()) return static_cast<double>(value->get<std::int64_t>());
  return std::trunc(value->get<double>());
}

std::optional<std::string> titleName(const nlohmann::json& object) {
  auto name = stringMember(object, "name");
  if (!name || base::utf16Length(*name) >= 100 || base::containsNewline(*name)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

bool safeValue(std::string_view value) {
  const std::size_t length = base::utf16Length(value);
  return length >= 1 && length <= 199 && base::onlyCharsFrom(value, kSafeChars);
}

std::optional<Details> checkDetails(const nlohmann::json& answer) {
  auto host = stringMember(answer, "host");
  auto username = stringMember(answer, "username");
  auto password = stringMember(answer, "password");
  // A missing port, or one given as text such as "3390", falls back to the default; a numeric one
  // out of range is refused below.
  const double port = portNumber(answer).value_or(common::kRdpPort);
  if (!host || !username || !password) return std::nullopt;
  if (!safeValue(*host) || !safeValue(*username)) return std::nullopt;
  // A NUL would end the password early in the client, which reads C texts.
  if (password->empty() || base::containsNewline(*password) ||
      password->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  // Negated so that NaN fails too, and the cast to int stays in range: 3389.7 arrives as 3389, 0.5
  // as 0 and is refused.
  if (!(port > 0 && port < 65536)) return std::nullopt;
  return Details{std::move(*host), std::move(*username), std::move(*password),
                 static_cast<int>(port), titleName(answer)};
}

std::string titleArg(const std::string& name) {
  return std::string("/title:") + base::kAlertTitle + base::kTitleSeparator + name;
}

std::vector<std::string> sessionArgs(const Details& details) {
  std::vector<std::string> args{
      "/v:" + details.host + ":" + std::to_string(details.port),
      "/u:" + details.username,
      "/p:" + details.password,
  };
  if (details.name) args.push_back(titleArg(*details.name));
  return args;
}

void connectWithDetails(const nlohmann::json& answer) {
  const auto details = checkDetails(answer);
  // The lines below dereference `details`, so this call must not return.
  if (!details) base::alertAndQuit(kDetailsAlert);
  warnIfTunnel(details->host);
  std::vector<std::string> args = sessionArgs(*details);
  const std::vector<std::string> fixed = launch::fixedArgs();
  args.insert(args.end(), fixed.begin(), fixed.end());
  launch::execWithArgs(args);
}

}  // namespace kestrune::connect
