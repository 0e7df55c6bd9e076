// The built adapter run as the launcher runs it, with fake FreeRDP clients
// first on PATH that record their argument vector, environment, standard
// input and the list they read, and a fake exit hook.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr const char* kPassword = "Kx9!pass word#42";

constexpr const char* kFakeClient = R"(#!/bin/sh
# A fake FreeRDP client: records what it was given, then ends as FAKE_END says.
rec="$FAKE_RECORD/${0##*/}"
/bin/mkdir -p "$rec"
for arg in "$@"; do printf '%s\n' "$arg"; done > "$rec/argv"
/bin/cat /proc/$$/environ > "$rec/environ"
case "$1" in
  /args-from:fd:*) eval "/bin/cat <&${1#/args-from:fd:}" > "$rec/list" ;;
esac
/bin/cat > "$rec/stdin"
/bin/cat /proc/$$/limits > "$rec/limits"
[ -n "$FAKE_STDERR" ] && printf '%s' "$FAKE_STDERR" >&2
if [ -n "$FAKE_CONNECT" ]; then
  # holds a connection to 127.0.0.1 at each port of $FAKE_CONNECT for
  # FAKE_HOLD seconds while the adapter looks, closes them, and ends
  # FAKE_AFTER seconds later
  exec /bin/bash -c 'n=3; for port in $FAKE_CONNECT; do
    eval "exec $n<>/dev/tcp/127.0.0.1/$port" || exit 98; n=$((n + 1)); done
    /bin/sleep "${FAKE_HOLD:-1}"; while [ $n -gt 3 ]; do n=$((n - 1)); eval "exec $n>&-"; done
    /bin/sleep "${FAKE_AFTER:-0}"; exit "$FAKE_END"'
fi
case "$FAKE_END" in
  signal:*) kill -"${FAKE_END#signal:}" $$; /bin/sleep 5; exit 99 ;;
  sleep) echo $$ > "$rec/pid"; exec /bin/sleep 30 ;;
esac
exit "${FAKE_END:-0}"
)";

constexpr const char* kFakeHook = R"(#!/bin/sh
for arg in "$@"; do printf '%s\n' "$arg"; done > "$FAKE_RECORD/hook"
/bin/cat /proc/$$/environ > "$FAKE_RECORD/hook-environ"
for fd in /proc/$$/fd/*; do /bin/readlink "$fd"; done > "$FAKE_RECORD/hook-fds"
)";

Args sessionList() {
  return {"/v:127.0.0.1:3389",        "/u:alice",       std::string("/p:") + kPassword,
          "/title:远程电脑 - 测试机", "/size:1280x800", "/sec:nla"};
}

std::string lines(const Args& args) {
  std::string text;
  for (const auto& arg : args) text += arg + "\n";
  return text;
}

void writeExecutable(const fs::path& path, const std::string& text) {
  writeFile(path, text);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

class Adapter : public ::testing::Test {
 protected:
  Adapter() {
    fs::create_directories(bin());
    fs::create_directories(record());
    writeExecutable(hook(), kFakeHook);
  }

  fs::path dir_path() const { return dir_.path(); }
  fs::path bin() const { return dir_.path() / "bin"; }
  fs::path record() const { return dir_.path() / "record"; }
  fs::path hook() const { return dir_.path() / "hook"; }
  fs::path recorded(const std::string& client, const std::string& what) const {
    return record() / client / what;
  }
  void installFake(const std::string& name) const { writeExecutable(bin() / name, kFakeClient); }

  Env environment(const Env& extra) const {
    Env env{{"PATH", bin().string()},
            {"KESTRUNE_EXIT_HOOK", hook().string()},
            {"KESTRUNE_START", "1700000000"},
            {"FAKE_RECORD", record().string()}};
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  // Runs the adapter with `bytes` waiting in the descriptor it is named,
  // as the launcher leaves them.
  Outcome run(const std::string& bytes, const Env& extra = {}) const {
    const int fd = listDescriptor(bytes);
    Outcome outcome = runProgram(KESTRUNE_CLIENT_ADAPTER, {"/args-from:fd:" + std::to_string(fd)},
                                 environment(extra), 20s);
    close(fd);
    return outcome;
  }

  static int listDescriptor(const std::string& bytes) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 17);
    if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write");
    }
    close(ends[1]);
    fcntl(ends[0], F_SETFD, 0);
    return ends[0];
  }

  std::optional<Args> hookArgs() const {
    if (!fs::exists(record() / "hook")) return std::nullopt;
    return handoverArgs(readFile(record() / "hook"));
  }

 private:
  TempDir dir_;
};

TEST_F(Adapter, FreeRdp3GetsTheWholeListThroughADescriptor) {
  installFake("xfreerdp");
  installFake("sdl-freerdp3");
  const Outcome outcome = run(lines(sessionList()), {{"FAKE_END", "147"}});
  EXPECT_FALSE(outcome.timedOut) << "the list's pipe must reach its end without waiting";
  const Args argv = handoverArgs(readFile(recorded("sdl-freerdp3", "argv")));
  ASSERT_EQ(argv.size(), 1u) << outcome.err;
  EXPECT_TRUE(argv[0].starts_with("/args-from:fd:")) << argv[0];
  Args expected = sessionList();
  expected.push_back("/cert:tofu,deny");
  expected.push_back("/wm-class:Kestrune");
  expected.push_back("+force-console-callbacks");
  EXPECT_EQ(handoverArgs(readFile(recorded("sdl-freerdp3", "list"))), expected);
  EXPECT_FALSE(fs::exists(record() / "xfreerdp")) << "FreeRDP 3 is preferred";
  const std::string environ = readFile(recorded("sdl-freerdp3", "environ"));
  EXPECT_EQ(environ.find(kPassword), std::string::npos);
  // SDL's own names for the window's class, for the client and not the hook.
  for (const char* entry : {"SDL_VIDEO_X11_WMCLASS=Kestrune", "SDL_VIDEO_WAYLAND_WMCLASS=Kestrune",
                            "SDL_APP_ID=Kestrune"}) {
    EXPECT_NE(environ.find(std::string(entry) + '\0'), std::string::npos) << entry;
  }
  const std::string hookEnviron = readFile(record() / "hook-environ");
  EXPECT_EQ(hookEnviron.find("WMCLASS"), std::string::npos);
  EXPECT_EQ(hookEnviron.find("SDL_APP_ID"), std::string::npos);
  // Nothing listens at the list's server: the hook hears that no session
  // was established.
  const std::string entry("\0KESTRUNE_ESTABLISHED=0\0", 24);
  EXPECT_NE((std::string(1, '\0') + hookEnviron).find(entry), std::string::npos);
  EXPECT_EQ(hookArgs(), (Args{"--exited", "147"}));
}

TEST_F(Adapter, FreeRdp2GetsThePasswordOnStandardInputOnly) {
  installFake("xfreerdp");
  const Outcome outcome = run(lines(sessionList()), {{"FAKE_END", "131"}});
  EXPECT_FALSE(outcome.timedOut);
  const Args argv = handoverArgs(readFile(recorded("xfreerdp", "argv")));
  EXPECT_EQ(argv,
            (Args{"/v:127.0.0.1:3389", "/u:alice", "/title:远程电脑 - 测试机", "/size:1280x800",
                  "/sec:nla", "/cert:tofu,deny", "/wm-class:Kestrune", "/from-stdin:force"}))
      << outcome.err;
  EXPECT_EQ(readFile(recorded("xfreerdp", "stdin")), std::string(kPassword) + "\n");
  EXPECT_EQ(readFile(recorded("xfreerdp", "argv")).find(kPassword), std::string::npos);
  EXPECT_EQ(readFile(recorded("xfreerdp", "environ")).find(kPassword), std::string::npos);
  EXPECT_EQ(hookArgs(), (Args{"--exited", "131"}));
}

TEST_F(Adapter, ConnectionFileKeepsStandardInputAndAGivenCertificatePolicy) {
  installFake("xfreerdp");
  const Args list{"/home/u/last.rdp", "/cert:ignore", "/sound"};
  run(lines(list));
  Args expected = list;
  expected.push_back("/wm-class:Kestrune");
  EXPECT_EQ(handoverArgs(readFile(recorded("xfreerdp", "argv"))), expected);
  EXPECT_EQ(readFile(recorded("xfreerdp", "stdin")), "") << "stdin stays the adapter's own";
  EXPECT_EQ(hookArgs(), (Args{"--exited", "0"}));
}

TEST_F(Adapter, HookRunsInTheEnvironmentTheAdapterReceived) {
  installFake("xfreerdp");
  run(lines(sessionList()), {{"EXTRA_SETTING", "kept"}});
  const std::string environ = readFile(record() / "hook-environ");
  for (const char* entry : {"KESTRUNE_START=1700000000", "EXTRA_SETTING=kept"}) {
    EXPECT_NE(environ.find(std::string(entry) + '\0'), std::string::npos) << entry;
  }
  EXPECT_EQ(environ.find(kPassword), std::string::npos);
}

TEST_F(Adapter, CrashRunsTheHookWithTheCodeTextOtherSignalsStaySilent) {
  installFake("xfreerdp3");
  struct Row {
    const char* signal;
    int number;
    bool reported;
  };
  const Row rows[] = {
      {"SEGV", SIGSEGV, true}, {"BUS", SIGBUS, true},   {"ILL", SIGILL, true},
      {"FPE", SIGFPE, true},   {"ABRT", SIGABRT, true}, {"TERM", SIGTERM, false},
      {"HUP", SIGHUP, false},  {"INT", SIGINT, false},  {"KILL", SIGKILL, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signal);
    fs::remove(record() / "hook");
    const Outcome outcome =
        run(lines(sessionList()), {{"FAKE_END", std::string("signal:") + row.signal}});
    EXPECT_TRUE(fs::exists(recorded("xfreerdp3", "argv")));
    if (row.reported) {
      EXPECT_EQ(hookArgs(), (Args{"--exited", std::to_string(-row.number)}));
    } else {
      EXPECT_EQ(hookArgs(), std::nullopt);
      EXPECT_EQ(outcome.exitStatus, 128 + row.number);
    }
  }
}

TEST_F(Adapter, Ipv6HostIsBracketedForEveryClient) {
  Args list = sessionList();
  list[0] = "/v:::1:3390";
  for (const char* client : {"xfreerdp3", "sdl-freerdp3", "xfreerdp"}) {
    SCOPED_TRACE(client);
    fs::remove_all(bin());
    fs::create_directories(bin());
    installFake(client);
    run(lines(list));
    if (std::string(client) == "xfreerdp") {
      const Args argv = handoverArgs(readFile(recorded(client, "argv")));
      EXPECT_EQ(Args(argv.begin(), argv.begin() + 2), (Args{"/v:[::1]", "/port:3390"}));
    } else {
      EXPECT_EQ(handoverArgs(readFile(recorded(client, "list"))).at(0), "/v:[::1]:3390");
    }
  }
}

TEST_F(Adapter, EveryHandOverTextEndsInTheHook) {
  installFake("xfreerdp3");
  const char* const rows[] = {"",
                              "\n",
                              "\n\n",
                              "x\n",
                              "-x\n",
                              "/v\n",
                              "/v:\n",
                              "ab",
                              "/home/u/last.rdp\n",
                              "/home/u/last.rdp",
                              "\n/u:me\n\n"};
  for (const char* text : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    fs::remove(record() / "hook");
    const Outcome outcome = run(text);
    EXPECT_EQ(hookArgs(), (Args{"--exited", "0"})) << outcome.err;
  }
}

// A socket listening on 127.0.0.1; the kernel completes connections to it
// without an accept, so a client's end is established. None is accepted, so
// the queue holds one for each row of a test (a full queue leaves the next
// connection waiting for the kernel's retries).
class Listener {
 public:
  Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("listen");
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Only the connection to the server named by "/v:" counts: one to the
// display over TCP (DISPLAY=127.0.0.1:N) says nothing about the session.
// What counts is the last moment that connection was seen up: one held for
// longer than the 1.5 s before a 131 is silent when it was still up at the
// end, and not when it went 2 s before the end.
TEST_F(Adapter, SdlConnectionFailedIsSilentOnlyWhileTheServerConnectionIsUp) {
  const Listener server;
  const Listener display;
  const std::string toServer = std::to_string(server.port());
  const std::string toDisplay = std::to_string(display.port());
  struct Row {
    const char* client;
    std::string connections;
    const char* end;
    const char* hook;
    const char* hold = "0.5";  // seconds the connection is held
    const char* after = "0";   // seconds from its close to the end
  };
  const Row rows[] = {
      {"sdl-freerdp3", toServer, "131", "11"},
      {"sdl-freerdp3", toServer, "131", "11", "2.5"},
      {"sdl-freerdp3", toServer, "131", "131", "0.5", "2"},
      {"sdl-freerdp3", "", "131", "131"},
      {"sdl-freerdp3", toDisplay, "131", "131"},
      {"sdl-freerdp3", toDisplay + " " + toServer, "131", "11"},
      {"sdl-freerdp3", toServer, "134", "134"},
      {"sdl3-freerdp", toServer, "131", "11"},
      {"xfreerdp3", toServer, "131", "131"},
      {"xfreerdp", toServer, "131", "131"},
  };
  Args list = sessionList();
  list[0] = "/v:127.0.0.1:" + toServer;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.client) + " [" + row.connections + "] " + row.end + " held " +
                 row.hold + " s, ended " + row.after + " s after");
    fs::remove_all(bin());
    fs::create_directories(bin());
    fs::remove(record() / "hook");
    installFake(row.client);
    const Outcome outcome = run(lines(list), {{"FAKE_END", row.end},
                                              {"FAKE_CONNECT", row.connections},
                                              {"FAKE_HOLD", row.hold},
                                              {"FAKE_AFTER", row.after}});
    EXPECT_EQ(hookArgs(), (Args{"--exited", row.hook})) << outcome.err;
  }
}

// FreeRDP 2 ends with 147 for a wrong password as for a server it cannot
// reach; its log names the logon failure. The log still reaches the user's
// standard error as it was written.
TEST_F(Adapter, FreeRdp2LogonFailureInItsLogIsReportedAsSuch) {
  installFake("xfreerdp");
  const std::string failure =
      "[08:00:00:000] [1:2] [ERROR][com.freerdp.core] - freerdp_set_last_error_ex "
      "ERRCONNECT_LOGON_FAILURE [0x00020014]\n";
  const std::string unreachable =
      "[08:00:00:000] [1:2] [ERROR][com.freerdp.core] - freerdp_set_last_error_ex "
      "ERRCONNECT_CONNECT_TRANSPORT_FAILED [0x0002000D]\n";
  struct Row {
    std::string log;
    const char* end;
    const char* hook;
  };
  const Row rows[] = {
      {failure, "147", "134"},
      {unreachable, "147", "147"},
      {"ERRCONNECT_ACCOUNT_LOCKED_OUT\n", "147", "135"},
      {failure, "0", "0"},
      {"", "147", "147"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.log);
    fs::remove(record() / "hook");
    const Outcome outcome =
        run(lines(sessionList()), {{"FAKE_END", row.end}, {"FAKE_STDERR", row.log}});
    EXPECT_EQ(hookArgs(), (Args{"--exited", row.hook}));
    EXPECT_NE(outcome.err.find(row.log), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(kPassword), std::string::npos);
  }
}

// FreeRDP 2's log is passed on to the adapter's standard error; when nobody
// reads that any more, the adapter still goes on to the hook. Its standard
// error is a pipe whose reading end is closed before the adapter starts, so
// every write there meets a reader already gone.
TEST_F(Adapter, AStandardErrorNobodyReadsDoesNotStopTheHook) {
  installFake("xfreerdp");
  const int fd = listDescriptor(lines(sessionList()));
  int unread[2];
  ASSERT_EQ(pipe(unread), 0);
  close(unread[0]);
  const Outcome outcome = runProgram(
      "/bin/sh",
      {"-c", "exec \"$0\" /args-from:fd:" + std::to_string(fd) + " 2>&" + std::to_string(unread[1]),
       KESTRUNE_CLIENT_ADAPTER},
      environment({{"FAKE_END", "147"}, {"FAKE_STDERR", std::string(100000, 'x') + "\n"}}), 20s);
  close(unread[1]);
  close(fd);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(hookArgs(), (Args{"--exited", "147"}));
}

// The hook is a compiled program, so that its argv[0] is what the adapter
// passed to execv (a script would see its own path instead).
TEST_F(Adapter, HookGetsExactlyItsPathExitedAndTheStatus) {
  installFake("xfreerdp");
  const fs::path hook = dir_path() / "recording hook";
  fs::copy_file(KESTRUNE_RECORD_ARGV, hook);
  const fs::path file = record() / "hook-argv";
  for (const char* status : {"0", "131", "255"}) {
    SCOPED_TRACE(status);
    fs::remove(file);
    run(lines(sessionList()), {{"FAKE_END", status},
                               {"KESTRUNE_EXIT_HOOK", hook.string()},
                               {"RECORD_ARGV_FILE", file.string()}});
    EXPECT_EQ(readFile(file), hook.string() + '\0' + "--exited" + '\0' + status + '\0');
  }
}

TEST_F(Adapter, NoFreeRdpGivesAMessageAndTheHookWith127) {
  const Outcome outcome = run(lines(sessionList()));
  EXPECT_NE(outcome.err.find("no FreeRDP client found on PATH (looked for xfreerdp3, "
                             "sdl-freerdp3, sdl3-freerdp, sdl-freerdp, xfreerdp)"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(hookArgs(), (Args{"--exited", "127"}));
}

TEST_F(Adapter, WithoutAHookEndsWithTheClientsStatus) {
  installFake("xfreerdp");
  const Outcome outcome =
      run(lines(sessionList()), {{"FAKE_END", "23"}, {"KESTRUNE_EXIT_HOOK", ""}});
  EXPECT_EQ(outcome.exitStatus, 23);
  EXPECT_EQ(hookArgs(), std::nullopt);
}

TEST_F(Adapter, RefusesAnyOtherArgumentVector) {
  installFake("xfreerdp");
  const Args rows[] = {{},
                       {"/v:host"},
                       {"/args-from:fd:"},
                       {"/args-from:fd:x"},
                       {"/args-from:stdin"},
                       {"/args-from:fd:0", "/v:host"}};
  for (const Args& args : rows) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    const Outcome outcome = runProgram(KESTRUNE_CLIENT_ADAPTER, args, environment({}), 20s);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.err.find("usage: sdl-freerdp-x86_64 /args-from:fd:N"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(record() / "xfreerdp"));
    EXPECT_EQ(hookArgs(), std::nullopt);
  }
}

// The user still hears of a run that could not start: the hook runs with
// 127, as when no FreeRDP is found.
TEST_F(Adapter, RefusesADescriptorThatIsNotOpen) {
  installFake("xfreerdp");
  for (const char* hook : {"with the hook", ""}) {
    SCOPED_TRACE(hook);
    fs::remove(record() / "hook");
    Env env = environment({});
    if (*hook == '\0') env["KESTRUNE_EXIT_HOOK"] = "";
    const Outcome outcome = runProgram(KESTRUNE_CLIENT_ADAPTER, {"/args-from:fd:999"}, env, 20s);
    EXPECT_NE(outcome.err.find("cannot read the argument list from descriptor 999"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(record() / "xfreerdp"));
    if (*hook == '\0') {
      EXPECT_EQ(outcome.exitStatus, 2);
      EXPECT_EQ(hookArgs(), std::nullopt);
    } else {
      EXPECT_EQ(hookArgs(), (Args{"--exited", "127"}));
    }
  }
}

// A list too long to take still holds the password: the hook, and the
// report it becomes, must not inherit its descriptor.
TEST_F(Adapter, AListTooLongIsClosedBeforeTheHook) {
  installFake("xfreerdp");
  const fs::path list = dir_path() / "long list";
  writeFile(list, lines(sessionList()) + std::string((1 << 20) + 1, 'x'));
  const int fd = open(list.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const Outcome outcome = runProgram(KESTRUNE_CLIENT_ADAPTER,
                                     {"/args-from:fd:" + std::to_string(fd)}, environment({}), 20s);
  close(fd);
  EXPECT_NE(outcome.err.find("more than 1 MiB"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(record() / "xfreerdp"));
  ASSERT_EQ(hookArgs(), (Args{"--exited", "127"}));
  const std::string descriptors = readFile(record() / "hook-fds");
  EXPECT_EQ(descriptors.find(list.string()), std::string::npos) << descriptors;
}

bool processGone(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST_F(Adapter, ClientDiesWithTheAdapter) {
  installFake("xfreerdp");
  const int fd = listDescriptor(lines(sessionList()));
  Spawned adapter(KESTRUNE_CLIENT_ADAPTER, {"/args-from:fd:" + std::to_string(fd)},
                  environment({{"FAKE_END", "sleep"}}));
  close(fd);
  const fs::path pidFile = recorded("xfreerdp", "pid");
  const bool started = within(10s, [&] { return !readFile(pidFile).empty(); });
  kill(adapter.pid(), SIGKILL);
  adapter.wait(5s);
  ASSERT_TRUE(started) << "the fake client did not start";
  const pid_t client = std::stoi(readFile(pidFile));
  const bool gone = within(5s, [&] { return processGone(client); });
  if (!gone) kill(client, SIGKILL);
  EXPECT_TRUE(gone) << "the client outlived the adapter";
  EXPECT_EQ(hookArgs(), std::nullopt);
}

// The files a crash left in `folder`, named as the machine's core pattern
// names them there ("core", "core.PID").
std::vector<fs::path> coreFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("core")) found.push_back(entry.path());
  }
  return found;
}

// "" when a crash here writes a core file into the crashing process's
// working folder; else why not. The core pattern is the machine's, and
// other tests run beside this one, so it is read, never set.
std::string coreSkipReason() {
  const std::string pattern = readFile("/proc/sys/kernel/core_pattern");
  if (!pattern.starts_with("core")) {
    return "the core pattern \"" + pattern + "\" does not write into the working folder";
  }
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  if (limit.rlim_max != RLIM_INFINITY) return "core files are limited for this test";
  limit.rlim_cur = RLIM_INFINITY;  // as `ulimit -c unlimited`, for what this test starts
  setrlimit(RLIMIT_CORE, &limit);
  return "";
}

// As a user's `ulimit -c unlimited` would leave it: the adapter, which holds
// the password, and the client it runs leave no core file, whether the
// adapter or the client crashes. A shell crashing in the same place shows
// that this machine does write core files there.
TEST_F(Adapter, NeitherTheAdapterNorTheClientLeavesACoreFile) {
  if (const auto reason = coreSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  installFake("xfreerdp3");
  const fs::path control = dir_path() / "control";
  fs::create_directories(control);
  runProgram("/bin/sh", {"-c", "cd '" + control.string() + "' && kill -SEGV $$"}, {}, 20s);
  if (coreFilesIn(control).empty()) GTEST_SKIP() << "a crashing shell left no core file here";
  struct Row {
    const char* name;
    bool adapterCrashes;  // else the client gets SIGSEGV
  };
  for (const Row row : {Row{"SIGABRT to the adapter", true}, Row{"SIGSEGV to the client", false}}) {
    SCOPED_TRACE(row.name);
    const fs::path folder = dir_path() / (row.adapterCrashes ? "adapter" : "client");
    fs::create_directories(folder);
    fs::remove_all(record());
    fs::create_directories(record());
    const int fd = listDescriptor(lines(sessionList()));
    Spawned adapter("/bin/sh",
                    {"-c", "cd '" + folder.string() + "' && exec " + KESTRUNE_CLIENT_ADAPTER +
                               " /args-from:fd:" + std::to_string(fd)},
                    environment({{"FAKE_END", "sleep"}}));
    close(fd);
    const fs::path pidFile = recorded("xfreerdp3", "pid");
    ASSERT_TRUE(within(10s, [&] { return !readFile(pidFile).empty(); }));
    const pid_t client = std::stoi(readFile(pidFile));
    // Soft and hard: the client cannot raise it again.
    EXPECT_NE(readFile(recorded("xfreerdp3", "limits"))
                  .find("Max core file size        0                    0                    "
                        "bytes"),
              std::string::npos)
        << readFile(recorded("xfreerdp3", "limits"));
    kill(row.adapterCrashes ? adapter.pid() : client, row.adapterCrashes ? SIGABRT : SIGSEGV);
    adapter.wait(10s);
    within(5s, [&] { return processGone(client); });
    EXPECT_EQ(coreFilesIn(folder), std::vector<fs::path>{});
    if (!row.adapterCrashes) {
      EXPECT_EQ(hookArgs(), (Args{"--exited", "-11"}));
    }
  }
}

// The adapter holds the password in its memory while the client runs, so no
// other process of the same user may read that memory: run as a user of its
// own, its /proc/PID/mem refuses a sibling shell of that user, while the
// client's (which dropped nothing) opens, showing that such a shell could
// read a process left open.
TEST_F(Adapter, AnotherProcessOfTheUserCannotReadTheAdaptersMemory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the adapter as a user of its own";
  installFake("xfreerdp3");
  const auto user = static_cast<unsigned>(40000 + getpid() % 20000);
  giveTo(dir_path(), user);
  const int fd = listDescriptor(lines(sessionList()));
  const std::string script = R"("$0" /args-from:fd:$1 &
adapter=$!
pid="$FAKE_RECORD/xfreerdp3/pid"
n=0
while [ ! -s "$pid" ] && [ $n -lt 200 ]; do /bin/sleep 0.05; n=$((n + 1)); done
client=$(/bin/cat "$pid")
for who in client adapter; do
  eval "number=\$$who"
  if (exec 3< "/proc/$number/mem") 2>/dev/null; then echo "$who opens"; else echo "$who refuses"; fi
done
kill "$client"
wait "$adapter"
)";
  RunOptions options;
  options.user = user;
  options.timeout = 20s;
  const Outcome outcome =
      runProgram("/bin/sh", {"-c", script, KESTRUNE_CLIENT_ADAPTER, std::to_string(fd)},
                 environment({{"FAKE_END", "sleep"}}), options);
  close(fd);
  ASSERT_FALSE(outcome.timedOut) << outcome.err;
  ASSERT_NE(outcome.out.find("client opens"), std::string::npos)
      << "a process of the same user could not read even the client here: " << outcome.out;
  EXPECT_NE(outcome.out.find("adapter refuses"), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace kestrune::harness
