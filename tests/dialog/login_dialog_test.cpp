// The sign-in dialog of a connection file as a real window, opened by the
// built launcher and answered with the keyboard through xdotool: on an Xvfb
// of the test's own, and in a Weston nested in one. What the user does
// decides what the stand-in client gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "private_compositor.hpp"
#include "private_display.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

// The file as Windows saves it: UTF-16LE with a mark and CR LF; with the
// user name "ana" or without one.
std::string windowsFile(bool withUser = true) {
  const std::string text = std::string("screen mode id:i:2\r\nfull address:s:pc.example:3390\r\n") +
                           (withUser ? "username:s:ana\r\n" : "") + "drivestoredirect:s:*\r\n";
  std::string out = "\xFF\xFE";
  for (const char c : text) out += std::string{c, '\0'};
  return out;
}

// One step of the user: keys through xdotool, or a close request, or a look
// that the dialog is still up.
struct Step {
  enum Kind { Keys, Close, StillUp } kind;
  std::vector<std::string> xdotool;
};

Step type(const std::string& text) {
  return {Step::Keys, {"type", "--delay", "40", text}};
}
Step key(const std::string& name) {
  return {Step::Keys, {"key", "--delay", "80", name}};
}

struct LoginCase {
  const char* name;
  std::vector<Step> steps;
  // The session arguments the client gets; nothing: no client, status 0.
  std::optional<std::vector<std::string>> session;
  bool withUser = true;  // the file names the user "ana"
};

void PrintTo(const LoginCase& row, std::ostream* out) {
  *out << row.name;
}

std::vector<std::string> sessionFor(const std::string& user, const std::string& password) {
  return {"/v:pc.example:3390", "/u:" + user, "/p:" + password, "/title:远程电脑 - pc.example"};
}

const std::vector<LoginCase> kCases{
    {"TypedPasswordAndReturn", {type("s3cret pw"), key("Return")}, sessionFor("ana", "s3cret pw")},
    {"Escape", {type("s3cret"), key("Escape")}, std::nullopt},
    {"ClosingTheWindow", {type("s3cret"), {Step::Close, {}}}, std::nullopt},
    {"EmptyPasswordDoesNotConnect",
     {key("Return"), {Step::StillUp, {}}, key("Escape")},
     std::nullopt},
    {"UserNameChanged",
     {key("shift+Tab"), type("bob"), key("Tab"), type("pw"), key("Return")},
     sessionFor("bob", "pw")},
    // Without a user name in the file, typing starts in its field, Return
    // there goes on to the password, and a password alone does not connect.
    {"NoUserNameTypedFirst",
     {type("bob"), key("Tab"), type("pw"), key("Return")},
     sessionFor("bob", "pw"),
     false},
    {"NoUserNameReturnGoesToThePassword",
     {type("bob"), key("Return"), {Step::StillUp, {}}, type("pw"), key("Return")},
     sessionFor("bob", "pw"),
     false},
    {"NoUserNamePasswordAloneDoesNotConnect",
     {key("Tab"), type("pw"), key("Return"), {Step::StillUp, {}}, key("Escape")},
     std::nullopt,
     false},
    // The field takes no more than the longest password the client is given.
    {"PasswordPastTheLimitIsCut",
     {{Step::Keys, {"type", "--delay", "4", std::string(520, 'a')}}, key("Return")},
     sessionFor("ana", std::string(512, 'a'))},
};

// The first child of a process (the alert program the launcher started).
std::optional<pid_t> childOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  if (children >> child) return child;
  return std::nullopt;
}

// In a sanitizer build: the font cache that drawing a window leaves.
Env withSuppressions(Env env) {
  env["LSAN_OPTIONS"] = "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
  return env;
}

// An Xvfb of the test's own, a bundle, and the file the user opens.
class LoginDesk : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    x_.emplace();
    if (x_->name().empty()) GTEST_SKIP() << "could not start an Xvfb of the test's own";
    writeFile(opened(), windowsFile());
  }

  fs::path opened() const { return bundle_.root() / "work" / "office.rdp"; }

  std::string xdotool(const std::vector<std::string>& args) const {
    return runProgram("/usr/bin/xdotool", args, {{"DISPLAY", x_->name()}}, 10s).out;
  }

  // The dialog's X window: the launcher's class and title, of the alert
  // program's process.
  std::optional<std::string> awaitXWindow(Spawned& launcher) const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && launcher.running()) {
      std::istringstream ids(xdotool({"search", "--onlyvisible", "--classname", "^kestrune$"}));
      for (std::string id; ids >> id;) {
        if (xdotool({"getwindowname", id}) == expected::kAlertTitle + "\n") return id;
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  void play(const std::vector<Step>& steps, Spawned& launcher,
            const std::optional<std::string>& window) const {
    for (const Step& step : steps) {
      if (window) xdotool({"windowfocus", "--sync", *window});
      switch (step.kind) {
        case Step::Keys:
          xdotool(step.xdotool);
          break;
        case Step::Close:
          runProgram(KESTRUNE_CLOSE_WINDOW, {*window}, {{"DISPLAY", x_->name()}}, 10s);
          break;
        case Step::StillUp:
          std::this_thread::sleep_for(1s);
          EXPECT_TRUE(launcher.running()) << "Return connected without a password";
          break;
      }
    }
  }

  void expectOutcome(const Outcome& run, const LoginCase& row) const {
    ASSERT_FALSE(run.timedOut) << "the dialog did not go";
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto record = bundle_.clientRecord();
    ASSERT_EQ(record.has_value(), row.session.has_value()) << run.err;
    if (!record) return;
    const auto args = handoverArgs(record->handover);
    ASSERT_GE(args.size(), row.session->size());
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + row.session->size()),
              *row.session);
  }

  Spawned openOnX() const {
    Env env = withSuppressions(bundle_.environment());
    env["DISPLAY"] = x_->name();
    return Spawned(bundle_.launcher().string(), {opened().string()}, env);
  }

  Bundle bundle_;
  std::optional<PrivateDisplay> x_;
};

class LoginWindow : public LoginDesk, public testing::WithParamInterface<LoginCase> {
 protected:
  void SetUp() override {
    LoginDesk::SetUp();
    if (!IsSkipped()) writeFile(opened(), windowsFile(GetParam().withUser));
  }
};

// The longest values a file may give, each with runs of spaces: the dialog
// stays within the screen, buttons and all.
TEST_F(LoginDesk, TheLongestValuesKeepTheDialogWithinTheScreen) {
  const std::string wide(120, 'W');
  writeFile(
      opened(),
      "full address:s:" + std::string(249, 'w') + ".com:3389\r\n" +
          "username:s:" + std::string(256, 'W') + "\r\ndomain:s:" + std::string(255, 'W') +
          "\r\nremoteapplicationmode:i:1\r\nremoteapplicationprogram:s:" + std::string(260, 'W') +
          "\r\nremoteapplicationname:s:" + std::string(260, 'W') +
          "\r\nremoteapplicationcmdline:s:" + wide + "                    " + wide +
          "\r\ngatewayhostname:s:" + std::string(249, 'g') + ".com\r\ngatewayusagemethod:i:1\r\n");
  Spawned launcher = openOnX();
  const auto window = awaitXWindow(launcher);
  ASSERT_TRUE(window) << "no dialog appeared; " << launcher.wait(1s).err;
  std::this_thread::sleep_for(300ms);
  const std::string geometry = xdotool({"getwindowgeometry", "--shell", *window});
  const auto at = geometry.find("WIDTH=");
  ASSERT_NE(at, std::string::npos) << geometry;
  const int width = std::stoi(geometry.substr(at + 6));
  EXPECT_GT(width, 300) << geometry;
  EXPECT_LE(width, kScreenWidth) << geometry;
  if (const char* shot = std::getenv("KESTRUNE_LOGIN_SCREENSHOT")) {
    runProgram("/usr/bin/import", {"-window", "root", shot}, {{"DISPLAY", x_->name()}}, 10s);
  }
  xdotool({"windowfocus", "--sync", *window});
  xdotool({"key", "Escape"});
  const Outcome run = launcher.wait(15s);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// The alert program killed while the dialog is up: the start alert, not
// silence, and no client.
TEST_F(LoginDesk, ADyingDialogShowsTheStartAlert) {
  Spawned launcher = openOnX();
  const auto window = awaitXWindow(launcher);
  ASSERT_TRUE(window) << "no dialog appeared; " << launcher.wait(1s).err;
  const auto dialog = childOf(launcher.pid());
  ASSERT_TRUE(dialog);
  ASSERT_EQ(kill(*dialog, SIGSEGV), 0);
  // The launcher becomes the alert program, in its fatal mode.
  std::string argv;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       argv.find("--fatal") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
       launcher.running();
       std::this_thread::sleep_for(100ms)) {
    std::ifstream cmdline("/proc/" + std::to_string(launcher.pid()) + "/cmdline");
    argv.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(argv.find("--fatal"), std::string::npos) << argv;
  const auto shown = awaitXWindow(launcher);
  ASSERT_TRUE(shown);
  xdotool({"windowfocus", "--sync", *shown});
  xdotool({"key", "Return"});
  const Outcome run = launcher.wait(15s);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_FALSE(bundle_.clientRecord());
}

TEST_P(LoginWindow, OnX11TheAnswerDecides) {
  Spawned launcher = openOnX();
  const auto window = awaitXWindow(launcher);
  ASSERT_TRUE(window) << "no dialog appeared; " << launcher.wait(1s).err;
  // Typing goes to the field that has the focus.
  play(GetParam().steps, launcher, window);
  expectOutcome(launcher.wait(15s), GetParam());
}

// Under Weston every row but the close request, which only a click on the
// window's own title bar could give there.
class LoginWindowWeston : public LoginWindow {};

TEST_P(LoginWindowWeston, TheAnswerDecides) {
  if (const auto reason = compositorSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const PrivateCompositor weston(PrivateCompositor::Options{1280, 800, {}, x_->name()});
  ASSERT_TRUE(weston.ready()) << "weston did not start on " << x_->name();
  Spawned launcher(bundle_.launcher().string(), {opened().string()},
                   bundle_.environment(withSuppressions(weston.clientEnv())));
  bool shown = false;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       !shown && std::chrono::steady_clock::now() < deadline && launcher.running();
       std::this_thread::sleep_for(100ms)) {
    const auto alert = childOf(launcher.pid());
    shown = alert && weston.showsWindow(expected::kAlertTitle, *alert);
  }
  ASSERT_TRUE(shown) << "no dialog in Weston; " << weston.sceneGraph();
  std::this_thread::sleep_for(300ms);  // the first keys may come before it takes keys
  play(GetParam().steps, launcher, std::nullopt);
  expectOutcome(launcher.wait(15s), GetParam());
}

std::vector<LoginCase> withoutClose() {
  std::vector<LoginCase> rows;
  for (const LoginCase& row : kCases) {
    const std::string name = row.name;
    if (name != "ClosingTheWindow" && name != "PasswordPastTheLimitIsCut") rows.push_back(row);
  }
  return rows;
}

// The alert program's sign-in mode from outside, without a display: the
// dialog's text on standard error, no answer, status 255; a message that is
// no sign-in dialog is refused the same way.
TEST(LoginProgram, WithoutADisplayWritesTheTextAndAnswersNothing) {
  const std::string message = "12\n远程电脑22\n远程电脑：pc:33893\nana";
  struct Row {
    std::string input;
    std::string err;
  };
  const Row rows[] = {
      {message, "远程电脑\n远程电脑：pc:3389\n"},
      {"1\nx", "kestrune-alert: no dialog on standard input\n"},
  };
  for (const Row& row : rows) {
    const std::string script = "printf '%s' \"$1\" | \"$2\" --login";
    const Outcome run =
        runProgram("/bin/sh", {"-c", script, "sh", row.input, KESTRUNE_ALERT_PROGRAM},
                   withSuppressions({{"PATH", "/usr/bin:/bin"}}), 20s);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoginWindow, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Table, LoginWindowWeston, testing::ValuesIn(withoutClose()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::harness
