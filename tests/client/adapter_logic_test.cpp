#include <sys/wait.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/command_line.hpp"
#include "client/connection.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "platform/client_contract.hpp"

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
    EXPECT_EQ(platform::splitHandover(row.bytes), row.args);
  }
}

TEST(AdapterCommandLine, JoinedListSplitsBackUnchanged) {
  const Args args{"/v:h:3389", "", "/p:x y", "/drive:本机传文件,/home/u/Downloads/f"};
  EXPECT_EQ(platform::handoverText(args),
            "/v:h:3389\n\n/p:x y\n/drive:本机传文件,/home/u/Downloads/f\n");
  EXPECT_EQ(platform::splitHandover(platform::handoverText(args)), args);
  EXPECT_EQ(platform::handoverText({}), "");
}

// For every list of arguments without a line feed, the client's split gives
// back exactly what the launcher joined: random lists of random bytes, empty
// arguments, carriage returns, NUL bytes and multi-byte letters among them.
TEST(AdapterCommandLine, SplitUndoesJoinForEveryListWithoutLineFeeds) {
  std::mt19937 random(20240601);
  const std::string alphabet = std::string("ab ,:/\r\t\x7f\0", 10) + "远程";
  for (int round = 0; round < 5000; ++round) {
    Args args(random() % 12);
    for (auto& arg : args) {
      const std::size_t length = random() % 4 == 0 ? 0 : random() % 40;
      for (std::size_t i = 0; i < length; ++i) {
        arg.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()]);
      }
      std::replace(arg.begin(), arg.end(), '\n', 'n');
    }
    ASSERT_EQ(platform::splitHandover(platform::handoverText(args)), args) << "round " << round;
  }
}

TEST(AdapterProgram, PrefersFreeRdp3X11ThenSdlThenFreeRdp2) {
  struct Row {
    const char* searchPath;
    std::set<std::string> executables;
    std::optional<std::string> path;
    Kind kind = Kind::FreeRdp3Sdl;
  };
  const Row rows[] = {
      {"/usr/bin", {"/usr/bin/xfreerdp"}, "/usr/bin/xfreerdp", Kind::FreeRdp2X11},
      {"/usr/bin", {"/usr/bin/xfreerdp", "/usr/bin/sdl-freerdp3"}, "/usr/bin/sdl-freerdp3"},
      {"/usr/bin",
       {"/usr/bin/sdl-freerdp3", "/usr/bin/xfreerdp3", "/usr/bin/xfreerdp"},
       "/usr/bin/xfreerdp3",
       Kind::FreeRdp3X11},
      // the candidate order decides before the folder order
      {"/a:/b", {"/a/xfreerdp", "/b/xfreerdp3"}, "/b/xfreerdp3", Kind::FreeRdp3X11},
      {"/a:/b", {"/a/sdl-freerdp", "/b/xfreerdp3"}, "/b/xfreerdp3", Kind::FreeRdp3X11},
      {"/a:/b", {"/a/xfreerdp", "/b/sdl-freerdp"}, "/b/sdl-freerdp"},
      {"/a:/b", {"/b/sdl3-freerdp", "/a/sdl3-freerdp"}, "/a/sdl3-freerdp"},
      {"/a:/b", {"/a/sdl-freerdp", "/b/sdl3-freerdp"}, "/b/sdl3-freerdp"},
      {"/a/:/b", {"/a/xfreerdp"}, "/a/xfreerdp", Kind::FreeRdp2X11},
      {":/b", {"./xfreerdp"}, "./xfreerdp", Kind::FreeRdp2X11},
      {"/b:", {"./xfreerdp"}, "./xfreerdp", Kind::FreeRdp2X11},
      {"", {"./xfreerdp3"}, "./xfreerdp3", Kind::FreeRdp3X11},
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
    EXPECT_EQ(program->kind, row.kind);
  }
}

TEST(AdapterProgram, NamesEveryCandidate) {
  EXPECT_EQ(candidateNames(), "xfreerdp3, sdl-freerdp3, sdl3-freerdp, sdl-freerdp, xfreerdp");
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
      // a session from a connection file: domain, gateway, remote program
      {{"/v:h:3389", "/u:me", "/d:CORP", "/p:pw", "/gateway:g:gw.example:443",
        "/app:program:||calc,name:计算器,cmd:/x y"},
       {"/v:h:3389", "/u:me", "/d:CORP", "/g:gw.example:443", "/app:||calc", "/app-name:计算器",
        "/app-cmd:/x y", "/from-stdin:force"},
       "pw\n"},
      {{"/gateway:g:gw.example:8443,usage-method:detect", "/app:program:C:\\a.exe"},
       {"/g:gw.example:8443", "/gateway-usage-method:detect", "/app:C:\\a.exe"},
       std::nullopt},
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

TEST(AdapterHost, BracketsAnIpv6AddressBeforeItsPort) {
  struct Row {
    std::string arg;
    Args freeRdp3;
    Args freeRdp2;
  };
  const Row rows[] = {
      {"/v:::1:3389", {"/v:[::1]:3389"}, {"/v:[::1]", "/port:3389"}},
      {"/v:fe80::1%eth0:3390", {"/v:[fe80::1%eth0]:3390"}, {"/v:[fe80::1%eth0]", "/port:3390"}},
      {"/v:2001:db8::7:65535", {"/v:[2001:db8::7]:65535"}, {"/v:[2001:db8::7]", "/port:65535"}},
      // already bracketed, a host name, an IPv4 address: unchanged
      {"/v:[::1]:3389", {"/v:[::1]:3389"}, {"/v:[::1]:3389"}},
      {"/v:host.example:3389", {"/v:host.example:3389"}, {"/v:host.example:3389"}},
      {"/v:127.0.0.1:3389", {"/v:127.0.0.1:3389"}, {"/v:127.0.0.1:3389"}},
      {"/v:host", {"/v:host"}, {"/v:host"}},
      {"/v:", {"/v:"}, {"/v:"}},
      // only the host option
      {"/title:a:b:c", {"/title:a:b:c"}, {"/title:a:b:c"}},
      {"/p:::1:3389", {"/p:::1:3389"}, {"/p:::1:3389"}},
      {"/home/u/a:b:c.rdp", {"/home/u/a:b:c.rdp"}, {"/home/u/a:b:c.rdp"}},
  };
  const auto around = [](const Args& middle) {
    Args args{"/u:me"};
    args.insert(args.end(), middle.begin(), middle.end());
    args.push_back("/sound");
    return args;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    for (const Kind kind : {Kind::FreeRdp3X11, Kind::FreeRdp3Sdl}) {
      EXPECT_EQ(withBracketedHost(around({row.arg}), kind), around(row.freeRdp3));
    }
    EXPECT_EQ(withBracketedHost(around({row.arg}), Kind::FreeRdp2X11), around(row.freeRdp2));
  }
}

TEST(AdapterConnection, ReadsSocketInodes) {
  EXPECT_EQ(socketInode("socket:[12345]"), 12345u);
  EXPECT_EQ(socketInode("socket:[0]"), 0u);
  for (const char* target : {"pipe:[12345]", "socket:[]", "socket:[12a]", "socket:[12", "/dev/null",
                             "anon_inode:[eventfd]", "socket:[-1]"}) {
    EXPECT_EQ(socketInode(target), std::nullopt) << target;
  }
}

TEST(AdapterConnection, ReadsTheEstablishedSocketsOfATable) {
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:0CEA 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 1001 1 0000000000000000 100 0 0 10 0\n"
      "   1: 0100007F:9C40 0100007F:0CEA 01 00000000:00000000 02:000AFC7F 00000000     0        "
      "0 1002 2 0000000000000000 20 4 30 10 -1\n"
      "   2: 0100007F:9C42 0100007F:0CEA 07 00000000:00000000 00:00000000 00000000     0        "
      "0 1003 1 0000000000000000 20 4 30 10 -1\n"
      "   3: 0100007F:9C44 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000     0  0 1004";
  EXPECT_EQ(establishedInodes(tcp), (std::set<unsigned long>{1002, 1004}));
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:D431 00000000000000000000000001000000:0D3D 01 "
      "00000000:00000000 02:00000E4A 00000000     0        0 2001 2 0000000000000000 20 4 0 10 "
      "-1\n";
  EXPECT_EQ(establishedInodes(tcp6), (std::set<unsigned long>{2001}));
  EXPECT_EQ(establishedInodes(""), std::set<unsigned long>{});
  EXPECT_EQ(establishedInodes("   0: a b 01 c d e f g\n"), std::set<unsigned long>{});
  EXPECT_EQ(establishedInodes("   0: a b 01 c d e f g h x1\n"), std::set<unsigned long>{});
}

TEST(AdapterExitStatus, CrashesAreReportedOtherSignalsAreNot) {
  using std::chrono::milliseconds;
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
      // crashes: the code text, never a status of FreeRDP's own
      {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, -SIGSEGV, 128 + SIGSEGV},
      {W_EXITCODE(0, SIGSEGV), -SIGSEGV, 128 + SIGSEGV},
      {W_EXITCODE(0, SIGBUS), -SIGBUS, 128 + SIGBUS},
      {W_EXITCODE(0, SIGILL), -SIGILL, 128 + SIGILL},
      {W_EXITCODE(0, SIGFPE), -SIGFPE, 128 + SIGFPE},
      {W_EXITCODE(0, SIGABRT) | WCOREFLAG, -SIGABRT, 128 + SIGABRT},
      // logout, shutdown, Ctrl-C, a kill: silent
      {W_EXITCODE(0, SIGTERM), std::nullopt, 128 + SIGTERM},
      {W_EXITCODE(0, SIGHUP), std::nullopt, 128 + SIGHUP},
      {W_EXITCODE(0, SIGINT), std::nullopt, 128 + SIGINT},
      {W_EXITCODE(0, SIGKILL), std::nullopt, 128 + SIGKILL},
      {W_EXITCODE(0, SIGPIPE), std::nullopt, 128 + SIGPIPE},
  };
  for (const Kind kind : {Kind::FreeRdp3X11, Kind::FreeRdp3Sdl, Kind::FreeRdp2X11}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.waitStatus);
      EXPECT_EQ(hookStatus(kind, {row.waitStatus, std::nullopt}), row.hook);
      EXPECT_EQ(hookStatus(kind, {row.waitStatus, milliseconds(99999)}), row.hook);
      EXPECT_EQ(ownStatus(row.waitStatus), row.own);
    }
  }
  for (int signal = 1; signal < 32; ++signal) {
    EXPECT_EQ(isCrashSignal(signal), signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                                         signal == SIGFPE || signal == SIGABRT)
        << signal;
  }
}

// The SDL client says "connection failed" (131) when its window is closed;
// only the state of its connection at its end tells that from a lost one.
TEST(AdapterExitStatus, SdlConnectionFailedWhileConnectedEndedHere) {
  using std::chrono::milliseconds;
  struct Row {
    Kind kind;
    int status;
    std::optional<milliseconds> sinceConnected;
    int hook;
  };
  const Row rows[] = {
      {Kind::FreeRdp3Sdl, 131, milliseconds(0), kEndedHereStatus},
      {Kind::FreeRdp3Sdl, 131, milliseconds(300), kEndedHereStatus},
      {Kind::FreeRdp3Sdl, 131, kEndedHereWithin, kEndedHereStatus},
      // the connection went first: lost, or never made
      {Kind::FreeRdp3Sdl, 131, kEndedHereWithin + milliseconds(1), 131},
      {Kind::FreeRdp3Sdl, 131, milliseconds(240000), 131},
      {Kind::FreeRdp3Sdl, 131, std::nullopt, 131},
      // other statuses keep their meaning while connected
      {Kind::FreeRdp3Sdl, 134, milliseconds(0), 134},
      {Kind::FreeRdp3Sdl, 135, milliseconds(0), 135},
      {Kind::FreeRdp3Sdl, 141, milliseconds(0), 141},
      {Kind::FreeRdp3Sdl, 1, milliseconds(0), 1},
      // the other clients' 131 is a failure
      {Kind::FreeRdp3X11, 131, milliseconds(0), 131},
      {Kind::FreeRdp2X11, 131, milliseconds(0), 131},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    EXPECT_EQ(hookStatus(row.kind, {W_EXITCODE(row.status, 0), row.sinceConnected}), row.hook);
  }
}

}  // namespace
}  // namespace kestrune::client
