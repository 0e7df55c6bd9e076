// The adapter's run, from its command line to the exit hook, against a fake
// system: an environment, the programs on the search path, the list in its
// descriptor, and a client that ends as the test says. Every call the run
// makes is kept for the test to look at.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/adapter.hpp"
#include "client/command_line.hpp"
#include "common/client_contract.hpp"

namespace kestrune::client {
namespace {

using Args = std::vector<std::string>;
using Environment = std::map<std::string, std::string>;

constexpr const char* kHook = "/opt/kestrune/bin/kestrune";
const Args kArgv{"sdl-freerdp-x86_64", "/args-from:fd:3"};

struct FakeSystem {
  // What the system holds.
  Environment environment{{"PATH", "/usr/bin"}, {common::kExitHookVariable, kHook}};
  std::set<std::string> executables{"/usr/bin/xfreerdp3"};
  ListRead list{"/v:host\n/u:user\n/p:secret\n", 0};
  bool pipesWork = true;
  ClientExit ending{0, std::nullopt};
  std::string clientLog;  // what the client logs
  std::function<void()> duringRun = [] {};
  int execError = ENOENT;

  // What the run did.
  bool dumpsForbidden = false;
  int listsRead = 0;
  std::vector<std::string> piped;  // the bytes of each pipe made
  std::vector<int> pipeFds;
  std::optional<Launch> launched;
  bool pipesOpenAtRun = false;
  Environment clientEnvironment;
  std::vector<std::string> complaints;
  std::string printed;
  struct Exec {
    std::string path;
    int status;
    Environment environment;
  };
  std::optional<Exec> hook;

  AdapterOperations operations() {
    AdapterOperations system;
    system.forbidDumps = [this] { dumpsForbidden = true; };
    system.readList = [this](int fd, std::size_t limit) {
      EXPECT_TRUE(dumpsForbidden);
      EXPECT_EQ(fd, 3);
      EXPECT_EQ(limit, kListLimit);
      ++listsRead;
      return list;
    };
    system.variable = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    system.setVariable = [this](const std::string& name, const std::string& value) {
      environment[name] = value;
      return true;
    };
    system.unsetVariable = [this](const std::string& name) { environment.erase(name); };
    system.isExecutable = [this](const std::string& path) { return executables.count(path) > 0; };
    system.pipeHolding = [this](const std::string& bytes) -> std::optional<common::Descriptor> {
      if (!pipesWork) return std::nullopt;
      piped.push_back(bytes);
      common::Descriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      pipeFds.push_back(fd.get());
      return fd;
    };
    system.runClient = [this](const Launch& launch, ClientLog* log) {
      launched = launch;
      pipesOpenAtRun = true;
      for (int fd : pipeFds) pipesOpenAtRun = pipesOpenAtRun && ::fcntl(fd, F_GETFD) != -1;
      clientEnvironment = environment;
      log->feed(clientLog);
      duringRun();
      return ending;
    };
    system.complain = [this](const std::string& text) { complaints.push_back(text); };
    system.printError = [this](const std::string& text) { printed += text; };
    system.execHook = [this](const std::string& path, int status) {
      hook = Exec{path, status, environment};
      return execError;
    };
    return system;
  }

  int adapt(const Args& argv = kArgv) { return client::adapt(argv, operations()); }
};

int exited(int status) {
  return status << 8;
}

// What the adapter says when the fake hook returns, as one that cannot run.
std::string hookFailed(int error) {
  return std::string("cannot run the exit hook ") + kHook + ": " + std::strerror(error);
}

// Every road ends in the adapter's own status and, where a hook is named and
// a status is due, in the hook run with that status, having said why when
// something failed.
TEST(AdapterRun, EndsWithItsOwnStatusAndTheHooks) {
  struct Row {
    const char* name;
    std::function<void(FakeSystem&)> setUp;
    int own;
    std::optional<int> hook;        // nothing: no hook runs
    std::vector<std::string> said;  // the complaints, in order
    bool clientRuns = true;
    Args argv = kArgv;
  };
  const Row rows[] = {
      {"a clean end", [](FakeSystem&) {}, 0, 0, {}},
      {"the client's failure",
       [](FakeSystem& s) {
         s.ending = {exited(147), std::nullopt};
       },
       147,
       147,
       {}},
      {"an unreadable list",
       [](FakeSystem& s) {
         s.list = {std::nullopt, EBADF};
       },
       2,
       kNoClientStatus,
       {"cannot read the argument list from descriptor 3: Bad file descriptor"},
       false},
      {"a list over the limit",
       [](FakeSystem& s) {
         s.list = {std::nullopt, 0};
       },
       2,
       kNoClientStatus,
       {"cannot read the argument list from descriptor 3: more than 1 MiB"},
       false},
      {"no FreeRDP on PATH",
       [](FakeSystem& s) { s.executables = {"/bin/xfreerdp3"}; },
       127,
       kNoClientStatus,
       {"no FreeRDP client found on PATH (looked for xfreerdp3, sdl-freerdp3, sdl3-freerdp, "
        "sdl-freerdp, xfreerdp); install freerdp3-x11, freerdp3-sdl or freerdp2-x11"},
       false},
      {"no PATH: the default search path",
       [](FakeSystem& s) { s.environment.erase("PATH"); },
       0,
       0,
       {}},
      {"no pipe for FreeRDP 3's list",
       [](FakeSystem& s) { s.pipesWork = false; },
       127,
       kNoClientStatus,
       {"cannot hand the argument list to /usr/bin/xfreerdp3"},
       false},
      {"no pipe for FreeRDP 2's password",
       [](FakeSystem& s) {
         s.executables = {"/usr/bin/xfreerdp"};
         s.pipesWork = false;
       },
       127,
       kNoClientStatus,
       {"cannot hand the password to /usr/bin/xfreerdp"},
       false},
      {"an exception in the session",
       [](FakeSystem& s) { s.duringRun = [] { throw std::runtime_error("out of luck"); }; },
       1,
       kNoClientStatus,
       {"out of luck"}},
      {"something else thrown",
       [](FakeSystem& s) { s.duringRun = [] { throw 7; }; },
       1,
       kNoClientStatus,
       {"unexpected failure"}},
      {"a client ended by SIGTERM",
       [](FakeSystem& s) {
         s.ending = {SIGTERM, std::nullopt};
       },
       128 + SIGTERM,
       std::nullopt,
       {}},
      {"a client that crashed",
       [](FakeSystem& s) {
         s.ending = {SIGSEGV, std::nullopt};
       },
       128 + SIGSEGV,
       -SIGSEGV,
       {}},
      {"FreeRDP 2's logon failure in its log",
       [](FakeSystem& s) {
         s.executables = {"/usr/bin/xfreerdp"};
         s.ending = {exited(147), std::nullopt};
         s.clientLog = "[ERROR] freerdp_set_last_error_ex ERRCONNECT_LOGON_FAILURE [0x00020014]\n";
       },
       147,
       134,
       {}},
      {"no hook",
       [](FakeSystem& s) {
         s.environment.erase(common::kExitHookVariable);
         s.ending = {exited(5), std::nullopt};
       },
       5,
       std::nullopt,
       {}},
      {"an empty hook",
       [](FakeSystem& s) {
         s.environment[common::kExitHookVariable] = "";
         s.list = {std::nullopt, EIO};
       },
       2,
       std::nullopt,
       {"cannot read the argument list from descriptor 3: Input/output error"},
       false},
      {"a hook that cannot run: its error said",
       [](FakeSystem& s) {
         s.ending = {exited(3), std::nullopt};
         s.execError = EACCES;
       },
       3,
       3,
       {}},
      {"another command line", [](FakeSystem&) {}, 2, std::nullopt, {}, false, {"client", "/v:x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSystem system;
    row.setUp(system);
    EXPECT_EQ(system.adapt(row.argv), row.own);
    EXPECT_EQ(system.launched.has_value(), row.clientRuns);
    ASSERT_EQ(system.hook.has_value(), row.hook.has_value());
    if (row.hook) {
      EXPECT_EQ(system.hook->path, kHook);
      EXPECT_EQ(system.hook->status, *row.hook);
    }
    auto said = row.said;
    if (row.hook) said.push_back(hookFailed(system.execError));
    EXPECT_EQ(system.complaints, said);
    EXPECT_EQ(system.printed, row.argv == kArgv ? "" : usageText());
    EXPECT_TRUE(system.dumpsForbidden);
    EXPECT_EQ(system.listsRead, row.argv == kArgv ? 1 : 0);
  }
}

// The password never reaches a command line, which every process can read:
// FreeRDP 3 reads the whole list from a pipe it inherits, named by its only
// argument; FreeRDP 2 gets the password alone on its standard input. Either
// way the pipe is still open when the client starts, and the client gets
// the list as the adapter shapes it.
TEST(AdapterRun, HandsTheListOrThePasswordOverInAPipe) {
  enum class Into { Inherited, Input, None };
  struct Row {
    const char* program;
    std::string list;
    Into into;
    std::optional<std::string> piped;  // the pipe's whole bytes, where they are the password's
    Args arguments;                    // found among the client's arguments
  };
  const std::string list = "/v:fd00::5:3390\n/u:user\n/p:secret\n";
  const Row rows[] = {
      {"/usr/bin/xfreerdp3",
       list,
       Into::Inherited,
       std::nullopt,
       {"/v:[fd00::5]:3390", "/p:secret", "/cert:tofu,deny", "/wm-class:Kestrune"}},
      {"/usr/bin/sdl-freerdp3",
       list,
       Into::Inherited,
       std::nullopt,
       {"/v:[fd00::5]:3390", "/p:secret", "+force-console-callbacks"}},
      {"/usr/bin/xfreerdp",
       list,
       Into::Input,
       "secret\n",
       {"/v:[fd00::5]", "/port:3390", "/from-stdin:force", "/cert:tofu,deny"}},
      {"/usr/bin/xfreerdp", "/v:fd00::5:3390\n/u:user\n", Into::None, std::nullopt, {"/u:user"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program + (" " + row.list));
    FakeSystem system;
    system.executables = {row.program};
    system.list.bytes = row.list;
    system.adapt();
    ASSERT_TRUE(system.launched);
    const Launch& launch = *system.launched;
    for (const auto& arg : launch.argv) EXPECT_EQ(arg.find("secret"), std::string::npos) << arg;
    EXPECT_EQ(launch.argv.at(0), row.program);
    ASSERT_EQ(system.piped.size(), row.into == Into::None ? 0U : 1U);
    EXPECT_TRUE(system.pipesOpenAtRun);
    Args arguments(launch.argv.begin() + 1, launch.argv.end());
    switch (row.into) {
      case Into::Inherited:
        EXPECT_EQ(launch.argv, Args({row.program, common::argsFromArgument(system.pipeFds[0])}));
        EXPECT_EQ(launch.io.inherited, system.pipeFds[0]);
        EXPECT_EQ(launch.io.input, -1);
        arguments = common::splitHandover(system.piped[0]);
        break;
      case Into::Input:
        EXPECT_EQ(launch.io.input, system.pipeFds[0]);
        EXPECT_EQ(launch.io.inherited, -1);
        EXPECT_EQ(system.piped[0], row.piped);
        break;
      case Into::None:
        EXPECT_EQ(launch.io.input, -1);
        EXPECT_EQ(launch.io.inherited, -1);
        break;
    }
    for (const auto& arg : row.arguments) {
      EXPECT_NE(std::find(arguments.begin(), arguments.end(), arg), arguments.end()) << arg;
    }
    // The connection watched is the server the list names.
    EXPECT_EQ(launch.watched, std::vector<ServerAddress>({{"fd00::5", 3390}}));
  }
}

// The SDL client takes its window's class, and a kept window its drawing,
// from SDL's variables: the adapter sets them for the client alone, each
// only where the user has not, and the hook runs in the environment the
// adapter received, however the client's run ended.
TEST(AdapterRun, TheClientAloneGetsTheVariablesTheUserDidNotSet) {
  struct Row {
    const char* name;
    const char* program;
    std::string list;
    Environment users;  // set before the adapter runs
    Environment added;  // what the client sees besides
    bool clientThrows = false;
  };
  const std::string fitted = "/v:host\n/size:1920x1080\n/smart-sizing:1200x675\n";
  const Environment sdlClass{{"SDL_VIDEO_X11_WMCLASS", "Kestrune"},
                             {"SDL_VIDEO_WAYLAND_WMCLASS", "Kestrune"},
                             {"SDL_APP_ID", "Kestrune"}};
  auto withDrawing = sdlClass;
  withDrawing["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
  const Row rows[] = {
      {"the SDL client", "/usr/bin/sdl-freerdp3", "/v:host\n", {}, sdlClass},
      {"the SDL client's kept window", "/usr/bin/sdl-freerdp3", fitted, {}, withDrawing},
      {"the user's own",
       "/usr/bin/sdl-freerdp3",
       fitted,
       {{"SDL_APP_ID", "Mine"}, {"SDL_FRAMEBUFFER_ACCELERATION", "1"}},
       {{"SDL_VIDEO_X11_WMCLASS", "Kestrune"}, {"SDL_VIDEO_WAYLAND_WMCLASS", "Kestrune"}}},
      {"a run that failed", "/usr/bin/sdl-freerdp3", fitted, {}, withDrawing, true},
      {"xfreerdp3", "/usr/bin/xfreerdp3", fitted, {}, {}},
      {"FreeRDP 2", "/usr/bin/xfreerdp", fitted, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSystem system;
    system.executables = {row.program};
    system.list.bytes = row.list;
    system.environment.insert(row.users.begin(), row.users.end());
    if (row.clientThrows) system.duringRun = [] { throw std::runtime_error("lost"); };
    const Environment received = system.environment;
    system.adapt();
    ASSERT_TRUE(system.launched);
    auto expected = received;
    expected.insert(row.added.begin(), row.added.end());
    EXPECT_EQ(system.clientEnvironment, expected);
    ASSERT_TRUE(system.hook);
    auto atHook = system.hook->environment;
    atHook.erase(common::kEstablishedVariable);
    EXPECT_EQ(atHook, received);
  }
}

// The hook hears whether a session was established, where the client's
// connection was watched; unknown, a value the adapter received is gone,
// and the report goes by how long the client ran. The session's log says
// what the report is told.
TEST(AdapterRun, TellsTheHookWhetherASessionWasEstablished) {
  struct Row {
    std::optional<bool> established;
    std::optional<std::string> received;  // the variable as the adapter got it
    std::optional<std::string> told;      // as the hook gets it
    std::vector<std::string> said;
  };
  const std::string ended = "/usr/bin/sdl-freerdp3 ended with 131; the report runs with status 11";
  const Row rows[] = {
      {true, std::nullopt, common::kEstablished, {ended + ", after an established session"}},
      {false,
       common::kEstablished,
       common::kNotEstablished,
       {ended + ", no session having been established"}},
      {std::nullopt, common::kEstablished, std::nullopt, {}},
      {std::nullopt, std::nullopt, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.established) + " " +
                 testing::PrintToString(row.received));
    FakeSystem system;
    system.executables = {"/usr/bin/sdl-freerdp3"};
    if (row.received) system.environment[common::kEstablishedVariable] = *row.received;
    // A closed window: the SDL client's 131 with FreeRDP's "cancelled".
    system.ending = {exited(kSdlConnectionFailed), std::nullopt, true};
    system.ending.established = row.established;
    system.adapt();
    ASSERT_TRUE(system.hook);
    EXPECT_EQ(system.hook->status, kEndedHereStatus);
    const auto& at = system.hook->environment;
    const auto told = at.find(common::kEstablishedVariable);
    EXPECT_EQ(told == at.end() ? std::nullopt : std::optional(told->second), row.told);
    auto said = row.said;
    said.push_back(hookFailed(ENOENT));
    EXPECT_EQ(system.complaints, said);
  }
}

}  // namespace
}  // namespace kestrune::client
