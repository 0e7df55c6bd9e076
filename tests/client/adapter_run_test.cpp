// The adapter's run, from its command line to the exit hook, against a fake
// system: an environment, the programs on the search path, the list in its
// descriptor, and a client that ends as the test says. Every call the run
// makes is kept for the test to look at.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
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
    system.forbidDumps = [] {};
    system.readList = [this](int fd, std::size_t limit) {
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

// Every road ends in the adapter's own status and, where a hook is named and
// a status is due, in the hook run with that status, having said why when
// something failed.
TEST(AdapterRun, EndsWithItsOwnStatusAndTheHooks) {
  struct Row {
    const char* name;
    std::function<void(FakeSystem&)> setUp;
    int own;
    std::optional<int> hook;        // nothing: no hook runs
    std::vector<std::string> said;  // the complaints, each found in its own
    bool clientRuns = true;
    Args argv = kArgv;
  };
  const std::string packages = "install freerdp3-x11, freerdp3-sdl or freerdp2-x11";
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
        "sdl-freerdp, xfreerdp); " +
        packages},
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
    // A fake hook returns, as one that cannot run does.
    auto said = row.said;
    if (row.hook) {
      said.push_back(std::string("cannot run the exit hook ") + kHook + ": " +
                     std::strerror(system.execError));
    }
    ASSERT_EQ(system.complaints.size(), said.size()) << testing::PrintToString(system.complaints);
    for (std::size_t i = 0; i < said.size(); ++i) {
      EXPECT_NE(system.complaints[i].find(said[i]), std::string::npos) << system.complaints[i];
    }
    EXPECT_EQ(system.printed.empty(), row.argv == kArgv);
    EXPECT_EQ(system.listsRead, row.argv == kArgv ? 1 : 0);
  }
}

}  // namespace
}  // namespace kestrune::client
