// What the adapter reads in the FreeRDP client's log, which it passes on to
// standard error as it comes.
#pragma once

#include <string>
#include <string_view>

#include "client/logon_failure.hpp"

namespace kestrune::client {

// What FreeRDP (2.11, 3.15, 3.30) logs when it refuses the server's
// certificate: with the adapter's policy, only one other than the one the
// server presented before. (The warnings before it are no guide: 3.30 warns
// of a changed certificate for a new one, and of a new one for a changed.)
inline constexpr std::string_view kCertificateRefusedText = "certificate not trusted, aborting";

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
  LogonFailureScan logonFailure;  // the errors FreeRDP set
  TextScan certificateRefused{kCertificateRefusedText};

  void feed(std::string_view bytes) {
    logonFailure.feed(bytes);
    certificateRefused.feed(bytes);
  }
};

}  // namespace kestrune::client
