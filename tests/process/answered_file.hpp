// Opening a connection file through the built launcher as a user answers its
// sign-in dialog: on an Xvfb display of the test's own, with the stand-in
// alert program (tests/fixtures/stand_in_alert.cpp) typing the answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness.hpp"
#include "tests/dialog/private_display.hpp"

namespace kestrune::harness {

inline const std::string kTypedUser = "ana";
inline const std::string kTypedPassword = "typed secret";

// A connection file that names `host`, with CR LF line ends.
std::string computerFile(const std::string& host = "host.example");

// The session arguments for `host` and the typed answer.
std::vector<std::string> sessionArgsFor(const std::string& host = "host.example", int port = 3389);

// The fixed arguments on the test display's screen (1512 x 982).
std::vector<std::string> fixedOnTestScreen();

// A display of the test's own and the stand-in alert program in the bundle;
// `env` is what a run needs to be answered with `answer` ("USER\nPASSWORD",
// or "decline").
class AnsweringDesk {
 public:
  explicit AnsweringDesk(const Bundle& bundle);
  bool ready() const { return !display_->name().empty(); }
  Env env(const std::string& answer = kTypedUser + "\n" + kTypedPassword) const;

 private:
  std::unique_ptr<PrivateDisplay> display_;
};

// Runs the launcher on `args` on a display of its own, the dialog answered
// with `answer`; `extra` as Bundle::run takes it.
Outcome runAnswered(const Bundle& bundle, const std::vector<std::string>& args,
                    const Env& extra = {},
                    const std::string& answer = kTypedUser + "\n" + kTypedPassword);

}  // namespace kestrune::harness
