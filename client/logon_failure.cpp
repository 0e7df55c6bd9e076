#include "client/logon_failure.hpp"

#include <array>
#include <utility>

namespace kestrune::client {
namespace {

constexpr std::string_view kErrorPrefix = "ERRCONNECT_";
// What follows a name where FreeRDP sets the error.
constexpr std::string_view kNumberAfter = " [0x";

// FreeRDP 3's exit statuses for the errors that say the credentials did not
// work.
constexpr std::array<std::pair<std::string_view, int>, 14> kLogonFailures{{
    {"ERRCONNECT_AUTHENTICATION_FAILED", 132},
    {"ERRCONNECT_LOGON_FAILURE", 134},
    {"ERRCONNECT_ACCOUNT_LOCKED_OUT", 135},
    {"ERRCONNECT_PASSWORD_EXPIRED", 148},
    {"ERRCONNECT_PASSWORD_MUST_CHANGE", 149},
    {"ERRCONNECT_ACCOUNT_DISABLED", 151},
    {"ERRCONNECT_PASSWORD_CERTAINLY_EXPIRED", 152},
    {"ERRCONNECT_CLIENT_REVOKED", 153},
    {"ERRCONNECT_WRONG_PASSWORD", 154},
    {"ERRCONNECT_ACCESS_DENIED", 155},
    {"ERRCONNECT_ACCOUNT_RESTRICTION", 156},
    {"ERRCONNECT_ACCOUNT_EXPIRED", 157},
    {"ERRCONNECT_LOGON_TYPE_NOT_GRANTED", 158},
    {"ERRCONNECT_NO_OR_MISSING_CREDENTIALS", 159},
}};

// Longer than every name above: a run of name characters past this is no
// name of theirs.
constexpr std::size_t kLongestName = 48;

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

std::optional<int> logonFailureStatus(std::string_view name) {
  for (const auto& [known, status] : kLogonFailures) {
    if (known == name) return status;
  }
  return std::nullopt;
}

void LogonFailureScan::feed(std::string_view bytes) {
  std::string text = std::move(carry_);
  text.append(bytes);
  carry_.clear();
  std::size_t at = 0;
  while ((at = text.find(kErrorPrefix, at)) != std::string::npos) {
    std::size_t end = at + kErrorPrefix.size();
    while (end < text.size() && isNameCharacter(text[end])) ++end;
    if (end + kNumberAfter.size() > text.size() &&
        std::string_view(kNumberAfter).starts_with(std::string_view(text).substr(end))) {
      // The name, or the number after it, may go on in the next piece.
      if (end - at <= kLongestName) carry_ = text.substr(at);
      return;
    }
    const std::string_view name = std::string_view(text).substr(at, end - at);
    if (const auto status = logonFailureStatus(name)) status_ = status;
    if (std::string_view(text).substr(end).starts_with(kNumberAfter)) lastError_ = name;
    at = end;
  }
  // The start of the prefix may be cut off at the end.
  const std::size_t keep = std::min(text.size(), kErrorPrefix.size() - 1);
  carry_ = text.substr(text.size() - keep);
}

int freeRdp2Status(int exitStatus, const LogonFailureScan& log) {
  if (exitStatus == kFreeRdp2TransportFailed && log.status()) return *log.status();
  return exitStatus;
}

}  // namespace kestrune::client
