// The launcher's helper programs seen from outside: the token reaches the
// fetch program through a pipe only, never its command line or environment;
// a fetch program that is missing, fails or answers nonsense counts as an
// unreachable server; without its alert program the launcher still shows
// its alerts on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "connect_support.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;
using harness::readFile;
using harness::Spawned;
using namespace std::chrono_literals;

// A child of `parent` running the program at `exe`, once one appears.
std::optional<pid_t> awaitChild(pid_t parent, const fs::path& exe) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error) != exe) continue;
      const std::string stat = readFile(entry.path() / "stat");
      // The parent is the fourth field, after the name in parentheses.
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      int state = 0, ppid = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", reinterpret_cast<char*>(&state), &ppid) ==
              2 &&
          ppid == parent) {
        return std::stoi(name);
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(FetchProgram, TakesTheTokenThroughAPipeOnly) {
  std::optional<ApiServer> api(std::in_place, std::vector<std::string>{"--stall"});
  const Bundle bundle = bundleFor(api->base());
  const std::string secret = token(48);
  Spawned launcher(bundle.launcher().string(), {linkFor(secret)}, bundle.environment());
  const auto fetch = awaitChild(launcher.pid(), bundle.root() / "bin" / "kestrune-fetch");
  ASSERT_TRUE(fetch) << "the launcher started no fetch program";
  const fs::path proc = "/proc/" + std::to_string(*fetch);
  const std::string commandLine = readFile(proc / "cmdline");
  const std::string environment = readFile(proc / "environ");
  EXPECT_EQ(commandLine, (bundle.root() / "bin" / "kestrune-fetch").string() + '\0');
  EXPECT_EQ(environment.find(secret), std::string::npos);
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(proc / "fd/0", error).string().rfind("pipe:", 0), 0u);
  EXPECT_EQ(fs::read_symlink(proc / "fd/1", error).string().rfind("pipe:", 0), 0u);
  // The server goes away: the transport's error ends the run.
  api.reset();
  const Outcome run = launcher.wait(30s);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
}

// Whatever the launcher's environment holds, the fetch program starts with
// none of it (a sanitizer build passes on the sanitizers' own settings),
// and with core files forbidden, soft and hard.
TEST(FetchProgram, StartsWithNoneOfTheLaunchersEnvironmentAndNoCoreFiles) {
  std::optional<ApiServer> api(std::in_place, std::vector<std::string>{"--stall"});
  const Bundle bundle = bundleFor(api->base());
  harness::Env hostile{{"SSLKEYLOGFILE", (bundle.root() / "keys").string()},
                       {"OPENSSL_CONF", (bundle.root() / "openssl.cnf").string()},
                       {"OPENSSL_MODULES", bundle.root().string()},
                       {"SSL_CERT_FILE", (bundle.root() / "ca.pem").string()},
                       {"SSL_CERT_DIR", bundle.root().string()},
                       {"CURL_CA_BUNDLE", (bundle.root() / "ca.pem").string()},
                       {"LD_LIBRARY_PATH", (bundle.root() / "lib").string()}};
  Spawned launcher(bundle.launcher().string(), {linkFor(token(20))}, bundle.environment(hostile));
  const auto fetch = awaitChild(launcher.pid(), bundle.root() / "bin" / "kestrune-fetch");
  ASSERT_TRUE(fetch) << "the launcher started no fetch program";
  const fs::path proc = "/proc/" + std::to_string(*fetch);
  const std::string environment = readFile(proc / "environ");
  const std::string limits = readFile(proc / "limits");
  api.reset();
  launcher.wait(30s);
  std::size_t start = 0;
  for (std::size_t end; (end = environment.find('\0', start)) != std::string::npos;
       start = end + 1) {
    const std::string entry = environment.substr(start, end - start);
    const bool sanitizer = entry.starts_with("ASAN_OPTIONS=") ||
                           entry.starts_with("UBSAN_OPTIONS=") ||
                           entry.starts_with("LSAN_OPTIONS=");
    EXPECT_TRUE(sanitizer) << entry;
  }
  EXPECT_NE(limits.find("Max core file size        0                    0                    "
                        "bytes"),
            std::string::npos)
      << limits;
}

struct BrokenFetch {
  const char* name;
  std::optional<std::string> script;  // the fetch program's stand-in; nothing: none
};

void PrintTo(const BrokenFetch& row, std::ostream* out) {
  *out << row.name;
}

class BrokenFetchProgram : public testing::TestWithParam<BrokenFetch> {};

TEST_P(BrokenFetchProgram, CountsAsAnUnreachableServer) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  const fs::path fetch = bundle.root() / "bin" / "kestrune-fetch";
  fs::remove(fetch);
  if (GetParam().script) {
    harness::writeFile(fetch, "#!/bin/sh\ncat >/dev/null\n" + *GetParam().script + "\n");
    fs::permissions(fetch, fs::perms::owner_all);
  }
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFetchProgram,
    testing::Values(BrokenFetch{"Missing", std::nullopt},
                    // A whole answer, but the program did not end well.
                    BrokenFetch{"FailsAfterAnAnswer", R"(printf '6\nanswer3\n2002\n{}'; exit 3)"},
                    BrokenFetch{"KilledBySignal", "kill -KILL $$"},
                    BrokenFetch{"AnswersNothing", "exit 0"},
                    BrokenFetch{"AnswersNonsense", "echo HTTP/1.1 200 OK"},
                    BrokenFetch{"AnswerCutShort", R"(printf '6\nanswer3\n20010\n{"host":')"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same answer through a well-behaved stand-in does reach the details
// check: the launcher reads the helper's answer, not just its status.
TEST(FetchProgram, ItsAnswerIsJudgedAsTheServersWouldBe) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  const fs::path fetch = bundle.root() / "bin" / "kestrune-fetch";
  fs::remove(fetch);
  harness::writeFile(fetch,
                     "#!/bin/sh\ncat >/dev/null\n"
                     R"(printf '6\nanswer3\n40030\n{"error":"服务器说不行"}')"
                     "\n");
  fs::permissions(fetch, fs::perms::owner_all);
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert("服务器说不行"));
  EXPECT_TRUE(api.requests().empty()) << "the stand-in, not the server, answered";
}

}  // namespace
}  // namespace kestrune::connect_test
