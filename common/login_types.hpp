// The sign-in dialog for a session from a connection file, as the launcher
// and the alert program pass it: it names the computer, takes the user name
// and the password, and gives them back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrune::common {

// The longest user name and password the dialog takes, in UTF-16 units.
inline constexpr std::size_t kUserNameUnits = 256;
inline constexpr std::size_t kPasswordUnits = 512;

struct LoginDialog {
  std::string title;
  std::string body;      // plain text: the computer and what the file asked for
  std::string username;  // the user-name field's first content
};

struct Credentials {
  std::string username;
  std::string password;
};

enum class LoginOutcome {
  Answered,  // the user typed a password and chose to connect
  Declined,  // the user cancelled, pressed Escape or closed the window
  NotShown,  // no display: the dialog's text went to standard error
  Failed,    // the alert program could not be started, died or gave no answer
};

struct LoginAnswer {
  LoginOutcome outcome = LoginOutcome::NotShown;
  Credentials credentials;  // with Answered
};

// The alert program's sign-in mode: the dialog on standard input, the
// credentials on standard output and status 0; kDismissed and no output
// when the user declined or no display could be opened.
inline constexpr const char* kLoginMode = "--login";

}  // namespace kestrune::common
