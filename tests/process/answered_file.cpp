/*
 * Builds the connection file, the expected session arguments and the display on which the
 * launcher's sign-in dialog gets a scripted answer.
 */
#include "answered_file.hpp"

#include "expected_texts.hpp"

namespace kestrune::harness {

std::string computerFile(const std::string& host) {
  return "screen mode id:i:2\r\nfull address:s:" + host + "\r\nusername:s:" + kTypedUser + "\r\n";
}

std::vector<std::string> sessionArgsFor(const std::string& host, int port) {
  return {"/v:" + host + ":" + std::to_string(port), "/u:" + kTypedUser, "/p:" + kTypedPassword,
          "/title:远程电脑 - " + host};
}

// Only the first argument, the size, differs from the headless list: 982 * 1280 / 1512 / 2 =
// 415.6, truncated and doubled, is 830.
std::vector<std::string> fixedOnTestScreen() {
  std::vector<std::string> args = expected::kFixedHeadless;
  args.front() = "/size:1280x830";
  return args;
}

AnsweringDesk::AnsweringDesk(const Bundle& bundle) : display_(std::make_unique<PrivateDisplay>()) {
  bundle.useStandInAlert();
}

Env AnsweringDesk::env(const std::string& answer) const {
  return {{"DISPLAY", display_->name()}, {"KESTRUNE_STANDIN_LOGIN", answer}};
}

Outcome runAnswered(const Bundle& bundle, const std::vector<std::string>& args, const Env& extra,
                    const std::string& answer) {
  const AnsweringDesk desk(bundle);
  Env env = desk.env(answer);
  // Applied last, so an entry in extra replaces the desk's DISPLAY or answer.
  for (const auto& [name, value] : extra) env[name] = value;
  return bundle.run(args, env);
}

}  // namespace kestrune::harness
