// What the adapter reads in the FreeRDP client's log, which it passes on to
// standard error as it comes.
#pragma once

#include <string>
#include <string_view>

#include "client/logon_failure.hpp"

namespace kestrune::client {

// What FreeRDP 2 and 3 log when a server presents another certificate than
// the one stored for it.
inline constexpr std::string_view kCertificateChangedText =
    "REMOTE HOST IDENTIFICATION HAS CHANGED";

// Whether a log read in pieces of any size holds a text; it keeps only the
// bytes at the end of a piece that may begin the text.
class TextScan {
 public:
  explicit TextScan(std::string_view text) : text_(text) {}
  void feed(std::string_view bytes);
  bool found() const { return found_; }

 private:
  std::string text_;
  std::string carry_;
  bool found_ = false;
};

struct ClientLog {
  LogonFailureScan logonFailure;  // FreeRDP 2's names for a refused logon
  TextScan certificateChanged{kCertificateChangedText};

  void feed(std::string_view bytes) {
    logonFailure.feed(bytes);
    certificateChanged.feed(bytes);
  }
};

}  // namespace kestrune::client
