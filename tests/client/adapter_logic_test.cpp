#include <sys/wait.h>

#include <gtest/gtest.h>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/command_line.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"

namespace kestrune::client {
namespace {

using Args = std::vector<std::string>;

TEST(AdapterCommandLine, AcceptsOnlyTheDescriptorArgument) {
  struct Row {
    Args argv;
    std::optional<int> fd;
  };
  const Row rows[] = {
      {{"client", "/args-from:fd:3"}, 3},
      {{"client", "/args-from:fd:0"}, 0},
      {{"client", "/args-from:fd:007"}, 7},
      {{"client", "/args-from:fd:123456789"}, 123456789},
      // refused
      {{"client", "/args-from:fd:1234567890"}, std::nullopt},
      {{"client", "/args-from:fd:"}, std::nullopt},
      {{"client", "/args-from:fd:-1"}, std::nullopt},
      {{"client", "/args-from:fd:+3"}, std::nullopt},
      {{"client", "/args-from:fd: 3"}, std::nullopt},
      {{"client", "/args-from:fd:3 "}, std::nullopt},
      {{"client", "/args-from:fd:3x"}, std::nullopt},
      {{"client", "/args-from:fd:0x3"}, std::nullopt},
      {{"client", "/ARGS-FROM:fd:3"}, std::nullopt},
      {{"client", "/args-from:3"}, std::nullopt},
      {{"client", "/args-from:stdin"}, std::nullopt},
      {{"client", "/v:host"}, std::nullopt},
      {{"client", "/args-from:fd:3", "/v:host"}, std::nullopt},
      {{"client", "/v:host", "/args-from:fd:3"}, std::nullopt},
      {{"client"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv.size() > 1 ? row.argv[1] : "(no argument)");
    EXPECT_EQ(argsFromDescriptor(row.argv), row.fd);
  }
}

TEST(AdapterCommandLine, UsageNamesTheForm) {
  EXPECT_NE(usageText().find("/args-from:fd:N"), std::string::npos);
  EXPECT_TRUE(usageText().starts_with("sdl-freerdp-x86_64: "));
}

TEST(AdapterCommandLine, SplitsTheListAtLineFeeds) {
  struct Row {
    std::string bytes;
    Args args;
  };
  const Row rows[] = {
      {"", {}},
      {"\n", {""}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\nb", {"a", "b"}},
      {"/v:h\n/p:pa ss\n", {"/v:h", "/p:pa ss"}},
      {"x\r\n", {"x\r"}},
      {"/title:远程电脑 - 办公\n", {"/title:远程电脑 - 办公"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(splitLines(row.bytes), row.args);
  }
}

TEST(AdapterCommandLine, JoinedListSplitsBackUnchanged) {
  const Args args{"/v:h:3389", "", "/p:x y", "/drive:本机传文件,/home/u/Downloads/f"};
  EXPECT_EQ(joinLines(args), "/v:h:3389\n\n/p:x y\n/drive:本机传文件,/home/u/Downloads/f\n");
  EXPECT_EQ(splitLines(joinLines(args)), args);
  EXPECT_EQ(joinLines({}), "");
}

TEST(AdapterProgram, PrefersFreeRdp3ThenTakesFreeRdp2) {
  struct Row {
    const char* searchPath;
    std::set<std::string> executables;
    std::optional<std::string> path;
    Generation generation = Generation::FreeRdp3;
  };
  const Row rows[] = {
      {"/usr/bin", {"/usr/bin/xfreerdp"}, "/usr/bin/xfreerdp", Generation::FreeRdp2},
      {"/usr/bin", {"/usr/bin/xfreerdp", "/usr/bin/sdl-freerdp3"}, "/usr/bin/sdl-freerdp3"},
      // the candidate order decides before the folder order
      {"/a:/b", {"/a/xfreerdp", "/b/xfreerdp3"}, "/b/xfreerdp3"},
      {"/a:/b", {"/a/xfreerdp3", "/b/sdl-freerdp"}, "/b/sdl-freerdp"},
      {"/a:/b", {"/b/sdl3-freerdp", "/a/sdl3-freerdp"}, "/a/sdl3-freerdp"},
      {"/a:/b", {"/a/sdl-freerdp", "/b/sdl3-freerdp"}, "/b/sdl3-freerdp"},
      {"/a/:/b", {"/a/xfreerdp"}, "/a/xfreerdp", Generation::FreeRdp2},
      {":/b", {"./xfreerdp"}, "./xfreerdp", Generation::FreeRdp2},
      {"/b:", {"./xfreerdp"}, "./xfreerdp", Generation::FreeRdp2},
      {"", {"./xfreerdp3"}, "./xfreerdp3"},
      // nothing usable
      {"/usr/bin", {}, std::nullopt},
      {"/usr/bin", {"/usr/bin/wlfreerdp", "/usr/bin/sdl-freerdp-x86_64"}, std::nullopt},
      {"/usr/bin", {"/usr/local/bin/xfreerdp"}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.searchPath);
    const auto program = findProgram(
        row.searchPath, [&](const std::string& path) { return row.executables.contains(path); });
    ASSERT_EQ(program.has_value(), row.path.has_value());
    if (!program) continue;
    EXPECT_EQ(program->path, *row.path);
    EXPECT_EQ(program->generation, row.generation);
  }
}

TEST(AdapterProgram, NamesEveryCandidate) {
  EXPECT_EQ(candidateNames(), "sdl-freerdp3, sdl3-freerdp, sdl-freerdp, xfreerdp3, xfreerdp");
}

TEST(AdapterCertificates, TrustsOnFirstUseUnlessAPolicyIsGiven) {
  struct Row {
    Args args;
    bool policyGiven;
  };
  const Row rows[] = {
      {{}, false},
      {{"/v:h", "/u:u", "/p:x"}, false},
      {{"/v:h", "/cert:ignore"}, true},
      {{"/cert:deny", "/v:h"}, true},
      {{"/cert:tofu"}, true},
      {{"/cert:fingerprint:sha256:00"}, true},
      {{"/cert-ignore"}, true},
      {{"+cert-ignore"}, true},
      {{"-cert-tofu"}, true},
      {{"/cert-name:host"}, true},
      {{"/cert"}, true},
      // only an option of its own names a policy
      {{"/p:/cert:ignore"}, false},
      {{"/title:/cert:ignore"}, false},
      {{"cert:ignore"}, false},
      {{"/certificate:x"}, false},
      {{"+certx"}, false},
      {{"-cert:ignore"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(empty)" : row.args.back());
    Args expected = row.args;
    if (!row.policyGiven) expected.push_back("/cert:tofu");
    EXPECT_EQ(withCertificatePolicy(row.args), expected);
  }
}

TEST(AdapterFreeRdp3, GetsTheListThroughADescriptor) {
  EXPECT_EQ(freeRdp3Argv("/usr/bin/sdl-freerdp3", 7),
            (Args{"/usr/bin/sdl-freerdp3", "/args-from:fd:7"}));
}

TEST(AdapterFreeRdp2, PasswordGoesToStandardInput) {
  struct Row {
    Args args;
    Args argv;  // after the program path
    std::optional<std::string> input;
  };
  const Row rows[] = {
      {{"/v:h:3389", "/u:me", "/p:s3cret", "/title:远程电脑 - x", "/sound"},
       {"/v:h:3389", "/u:me", "/title:远程电脑 - x", "/sound", "/from-stdin:force"},
       "s3cret\n"},
      {{"/p:a b;c=d"}, {"/from-stdin:force"}, "a b;c=d\n"},
      {{"/p:"}, {"/from-stdin:force"}, "\n"},
      {{"/p:first", "/v:h", "/p:second"}, {"/v:h", "/from-stdin:force"}, "second\n"},
      // a connection file, no password
      {{"/home/u/last.rdp", "/sound"}, {"/home/u/last.rdp", "/sound"}, std::nullopt},
      {{}, {}, std::nullopt},
      // options that only look like one
      {{"/pth:abcd", "/proxy:http://p", "/u:/p:x", "p:x"},
       {"/pth:abcd", "/proxy:http://p", "/u:/p:x", "p:x"},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(empty)" : row.args.front());
    const FreeRdp2Command command = freeRdp2Command("/usr/bin/xfreerdp", row.args);
    Args argv{"/usr/bin/xfreerdp"};
    argv.insert(argv.end(), row.argv.begin(), row.argv.end());
    EXPECT_EQ(command.argv, argv);
    EXPECT_EQ(command.input, row.input);
  }
}

TEST(AdapterExitStatus, SignalledClientIsNotReported) {
  struct Row {
    int waitStatus;
    std::optional<int> hook;
    int own;
  };
  const Row rows[] = {
      {W_EXITCODE(0, 0), 0, 0},
      {W_EXITCODE(131, 0), 131, 131},
      {W_EXITCODE(147, 0), 147, 147},
      {W_EXITCODE(255, 0), 255, 255},
      {W_EXITCODE(kNoClientStatus, 0), 127, 127},
      {W_EXITCODE(0, SIGKILL), std::nullopt, 128 + SIGKILL},
      {W_EXITCODE(0, SIGTERM), std::nullopt, 128 + SIGTERM},
      {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, std::nullopt, 128 + SIGSEGV},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.waitStatus);
    EXPECT_EQ(hookStatus(row.waitStatus), row.hook);
    EXPECT_EQ(ownStatus(row.waitStatus), row.own);
  }
}

}  // namespace
}  // namespace kestrune::client
