// What FreeRDP 2 writes on its standard error about a failed logon. It ends
// with 147 ("transport failed") for a wrong password as for a server that
// cannot be reached, and tells them apart only in its log, by the name of
// the connection error ("ERRCONNECT_LOGON_FAILURE" and the like).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::client {

// FreeRDP 2's status for every failed connection.
inline constexpr int kFreeRdp2TransportFailed = 147;

// The status FreeRDP 3 gives for the logon failure named `name` (an
// "ERRCONNECT_" name), so that the report reads as it does for FreeRDP 3;
// nothing for a name that is no logon failure.
std::optional<int> logonFailureStatus(std::string_view name);

// The error FreeRDP 3 sets when the session is ended on this side: its
// window closed, or it was asked to end (SIGTERM, SIGINT).
inline constexpr std::string_view kCancelledName = "ERRCONNECT_CONNECT_CANCELLED";

// Reads a log as it comes, in pieces of any size, and keeps the status of
// the last logon failure named in it, and the last error FreeRDP set (its
// name followed by its number, "ERRCONNECT_… [0x…]", as every FreeRDP logs
// it). It keeps no line: only the few bytes of a name cut by the end of a
// piece.
class LogonFailureScan {
 public:
  void feed(std::string_view bytes);
  std::optional<int> status() const { return status_; }
  const std::string& lastError() const { return lastError_; }

 private:
  std::string carry_;
  std::optional<int> status_;
  std::string lastError_;
};

// The status for the hook from FreeRDP 2's exit status and what its log
// named: a logon failure's status in place of 147, else the status itself.
int freeRdp2Status(int exitStatus, const LogonFailureScan& log);

}  // namespace kestrune::client
