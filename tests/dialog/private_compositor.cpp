#include "private_compositor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kWestonDebug = "/usr/bin/weston-debug";
constexpr const char* kSocket = "wayland-test";

std::vector<std::string> westonArgs(const PrivateCompositor::Options& options) {
  const bool nested = !options.nestedIn.empty();
  std::vector<std::string> args{
      nested ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
      "--width=" + std::to_string(options.width),
      "--height=" + std::to_string(options.height),
      // The desktop shell maps a window without a seat too; the kiosk shell
      // maps only what a seat could focus.
      "--shell=desktop-shell.so",
      std::string("--socket=") + kSocket,
      // The scene graph is read through the debug protocol.
      "--debug",
  };
  if (nested) args.push_back("--use-pixman");
  args.insert(args.end(), options.extra.begin(), options.extra.end());
  return args;
}

}  // namespace

std::string compositorSkipReason() {
  if (access(kWeston, X_OK) != 0 || access(kWestonDebug, X_OK) != 0) {
    return "needs Weston (scripts/install-deps installs it)";
  }
  return "";
}

PrivateCompositor::PrivateCompositor(const Options& options) {
  ::chmod(runtime_.path().c_str(), 0700);
  std::vector<std::string> argv{kWeston};
  const auto args = westonArgs(options);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp{"XDG_RUNTIME_DIR=" + runtime_.path().string(), "PATH=/usr/bin:/bin",
                                "HOME=" + runtime_.path().string()};
  if (!options.nestedIn.empty()) envp.push_back("DISPLAY=" + options.nestedIn);
  std::vector<char*> argvC, envpC;
  for (auto& a : argv) argvC.push_back(a.data());
  argvC.push_back(nullptr);
  for (auto& e : envp) envpC.push_back(e.data());
  envpC.push_back(nullptr);
  const std::string log = (runtime_.path() / "weston.log").string();
  // No key repeats: on a busy machine a key's release can reach the client
  // after its repeat delay, and the client then presses the key again (a
  // second Tab moves the focus past the button the test means to press).
  fs::create_directories(runtime_.path() / ".config");
  writeFile(runtime_.path() / ".config" / "weston.ini", "[keyboard]\nrepeat-rate=0\n");
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    setpgid(0, 0);
    execve(argvC[0], argvC.data(), envpC.data());
    _exit(127);
  }
  const auto socket = runtime_.path() / kSocket;
  for (int i = 0; i < 200 && pid_ > 0 && !ready_; ++i) {
    ready_ = fs::exists(socket) && sceneGraph().find("Weston scene graph") != std::string::npos;
    if (!ready_) std::this_thread::sleep_for(50ms);
  }
  if (ready_ && !options.nestedIn.empty()) ready_ = focusOn(options.nestedIn);
}

// Gives Weston's window on the X display the keyboard focus, once and for
// all: setting the focus again while a client has it makes Weston take it
// from the client.
bool PrivateCompositor::focusOn(const std::string& display) const {
  const Env env{{"DISPLAY", display}, {"PATH", "/usr/bin:/bin"}};
  const std::string window =
      runProgram("/usr/bin/xdotool", {"search", "--class", "^Weston Compositor$"}, env, 10s).out;
  const std::string id = window.substr(0, window.find('\n'));
  if (id.empty()) return false;
  runProgram("/usr/bin/xdotool", {"windowfocus", "--sync", id}, env, 10s);
  runProgram("/usr/bin/xdotool", {"mousemove", "--window", id, "10", "10"}, env, 10s);
  return true;
}

PrivateCompositor::~PrivateCompositor() {
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

Env PrivateCompositor::clientEnv() const {
  return {{"XDG_RUNTIME_DIR", runtime_.path().string()}, {"WAYLAND_DISPLAY", kSocket}};
}

std::string PrivateCompositor::sceneGraph() const {
  Env env = clientEnv();
  env["PATH"] = "/usr/bin:/bin";
  return runProgram(kWestonDebug, {"scene-graph"}, env, 5s).out;
}

bool PrivateCompositor::showsWindow(const std::string& title, pid_t pid) const {
  const std::string view = "PID " + std::to_string(pid) + ", surface ID";
  const std::string role = "top-level window '" + title + "'";
  const std::string graph = sceneGraph();
  for (std::size_t at = graph.find(view); at != std::string::npos; at = graph.find(view, at + 1)) {
    const std::size_t end = graph.find('\n', at);
    if (graph.substr(at, end - at).find(role) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kestrune::harness
