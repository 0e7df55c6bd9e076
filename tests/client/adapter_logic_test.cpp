/*
 * Pins down the adapter between the launcher and the installed FreeRDP client: which arguments it
 * accepts and how it rewrites them, which program it picks, and what it makes of the client's end.
 * For the end, the connection watch, the connection history and the log scan each supply evidence;
 * ClientExit gathers it with the wait status, and hookStatus settles on one status. Many tests are
 * tables whose rows pair an input with the expected result, and SCOPED_TRACE names the row that
 * failed. Programs and times are passed in as values, while the watch test opens real loopback
 * sockets.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/command_line.hpp"
#include "client/connection.hpp"
#include "client/connection_history.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/log_scan.hpp"
#include "client/logon_failure.hpp"
#include "client/server_address.hpp"
#include "common/client_contract.hpp"
#include "common/sock_diag.hpp"

namespace kestrune::client {
namespace {

using Args = std::vector<std::string>;

// The accepted form is the program name and exactly one argument, with a lower-case prefix and
// then digits up to the end. The rows put the limit at nine digits: 123456789 passes, while
// 1234567890 is refused although it would fit a 32-bit int. Leading zeros are taken, so "007" is
// descriptor 7, but a sign, a space or a hexadecimal prefix is not.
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
    // The size test keeps the two rows without an argument from reading past the end of argv.
    SCOPED_TRACE(row.argv.size() > 1 ? row.argv[1] : "(no argument)");
    EXPECT_EQ(argsFromDescriptor(row.argv), row.fd);
  }
}

TEST(AdapterCommandLine, UsageNamesTheForm) {
  EXPECT_NE(usageText().find("/args-from:fd:N"), std::string::npos);
  EXPECT_TRUE(usageText().starts_with("sdl-freerdp-x86_64: "));
}

// A line feed ends an argument rather than separating two. So the empty text holds no argument,
// "\n" holds one empty argument, and "a\nb" still gives "b" although nothing ends it. Spaces,
// carriage returns and NUL bytes are ordinary content.
TEST(AdapterCommandLine, SplitsTheListAtLineFeeds) {
  struct Row {
    std::string bytes;
    Args args;
  };
  // The row with a NUL gives its lengths explicitly, 4 bytes in and 3 out, because a std::string
  // made from the bare literal would stop after "a".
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
    EXPECT_EQ(common::splitHandover(row.bytes), row.args);
  }
}

TEST(AdapterCommandLine, JoinedListSplitsBackUnchanged) {
  // The empty argument must survive as an empty line of its own. The last argument also gets its
  // line feed, which is what keeps a list of one empty argument apart from an empty list, whose
  // text is empty.
  const Args args{"/v:h:3389", "", "/p:x y", "/drive:本机传文件,/home/u/Downloads/f"};
  EXPECT_EQ(common::handoverText(args),
            "/v:h:3389\n\n/p:x y\n/drive:本机传文件,/home/u/Downloads/f\n");
  EXPECT_EQ(common::splitHandover(common::handoverText(args)), args);
  EXPECT_EQ(common::handoverText({}), "");
}

// For every list of arguments without a line feed, the client's split gives
// back exactly what the launcher joined: random lists of random bytes, empty
// arguments, carriage returns, NUL bytes and multi-byte letters among them.
TEST(AdapterCommandLine, SplitUndoesJoinForEveryListWithoutLineFeeds) {
  // The seed is fixed and the standard defines the generator's sequence, so a round number from a
  // failure leads to the same list on the next run.
  std::mt19937 random(20240601);
  // The length is spelled out because the tenth byte is a NUL, where the literal would otherwise
  // end. The letters after it are drawn byte by byte, so broken UTF-8 sequences turn up as well.
  const std::string alphabet("ab ,:/\r\t\x7f\0远程", 10 + std::string_view("远程").size());
  for (int round = 0; round < 5000; ++round) {
    // The count runs from 0 to 11, so lists without arguments are drawn too.
    Args args(random() % 12);
    for (auto& arg : args) {
      // One argument in four is forced to be empty; the others get 0 to 39 bytes. Empty arguments
      // are the case a careless split loses, so they should be frequent.
      const std::size_t length = random() % 4 == 0 ? 0 : random() % 40;
      for (std::size_t i = 0; i < length; ++i) {
        arg.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()]);
      }
      // The line feed is the one byte the format cannot carry, and the draw from all 256 values
      // can produce it. Left in, it would split one argument into two and fail the round trip.
      // Replacing it keeps the argument's length.
      std::replace(arg.begin(), arg.end(), '\n', 'n');
    }
    ASSERT_EQ(common::splitHandover(common::handoverText(args)), args) << "round " << round;
  }
}

// The name decides first and the folder only between equal names: with /a/xfreerdp and
// /b/xfreerdp3 on "/a:/b" the second wins, while sdl3-freerdp in both folders is taken from /a. An
// empty element at the start or end of the search path, or an empty path as a whole, stands for
// the current folder and gives "./". A folder that already ends in a slash gets no second one.
TEST(AdapterProgram, PrefersFreeRdp3X11ThenSdlThenFreeRdp2) {
  struct Row {
    const char* searchPath;
    std::set<std::string> executables;
    std::optional<std::string> path;
    // Rows that leave the kind out expect the SDL client. In rows without a path the value is not
    // looked at.
    ClientKind kind = ClientKind::FreeRdp3Sdl;
  };
  const Row rows[] = {
      {"/usr/bin", {"/usr/bin/xfreerdp"}, "/usr/bin/xfreerdp", ClientKind::FreeRdp2X11},
      {"/usr/bin", {"/usr/bin/xfreerdp", "/usr/bin/sdl-freerdp3"}, "/usr/bin/sdl-freerdp3"},
      {"/usr/bin",
       {"/usr/bin/sdl-freerdp3", "/usr/bin/xfreerdp3", "/usr/bin/xfreerdp"},
       "/usr/bin/xfreerdp3",
       ClientKind::FreeRdp3X11},
      // the candidate order decides before the folder order
      {"/a:/b", {"/a/xfreerdp", "/b/xfreerdp3"}, "/b/xfreerdp3", ClientKind::FreeRdp3X11},
      {"/a:/b", {"/a/sdl-freerdp", "/b/xfreerdp3"}, "/b/xfreerdp3", ClientKind::FreeRdp3X11},
      {"/a:/b", {"/a/xfreerdp", "/b/sdl-freerdp"}, "/b/sdl-freerdp"},
      {"/a:/b", {"/b/sdl3-freerdp", "/a/sdl3-freerdp"}, "/a/sdl3-freerdp"},
      {"/a:/b", {"/a/sdl-freerdp", "/b/sdl3-freerdp"}, "/b/sdl3-freerdp"},
      {"/a/:/b", {"/a/xfreerdp"}, "/a/xfreerdp", ClientKind::FreeRdp2X11},
      {":/b", {"./xfreerdp"}, "./xfreerdp", ClientKind::FreeRdp2X11},
      {"/b:", {"./xfreerdp"}, "./xfreerdp", ClientKind::FreeRdp2X11},
      {"", {"./xfreerdp3"}, "./xfreerdp3", ClientKind::FreeRdp3X11},
      // nothing usable
      {"/usr/bin", {}, std::nullopt},
      {"/usr/bin", {"/usr/bin/wlfreerdp", "/usr/bin/sdl-freerdp-x86_64"}, std::nullopt},
      {"/usr/bin", {"/usr/local/bin/xfreerdp"}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.searchPath);
    // The predicate stands in for the file system, so the result does not depend on what is
    // installed where the test runs.
    const auto program = findProgram(
        row.searchPath, [&](const std::string& path) { return row.executables.contains(path); });
    // Once this holds, the program and the expected path are either both there or both absent, so
    // one check of program covers both dereferences below.
    ASSERT_EQ(program.has_value(), row.path.has_value());
    if (!program) continue;
    EXPECT_EQ(program->path, *row.path);
    EXPECT_EQ(program->kind, row.kind);
  }
}

// The names the message of a failed search lists are the programs searched
// for, in the order they are preferred: each is found alone, and before every
// name after it.
TEST(AdapterProgram, NamesEveryCandidateInTheOrderItIsPreferred) {
  std::vector<std::string> names;
  std::istringstream list(candidateNames());
  for (std::string name; std::getline(list, name, ',');) {
    // The names are separated by a comma and may have spaces after it, which would otherwise end
    // up in the paths built from them.
    names.push_back(name.substr(name.find_first_not_of(' ')));
  }
  ASSERT_FALSE(names.empty());
  for (std::size_t first = 0; first < names.size(); ++first) {
    std::set<std::string> installed;
    // Each round installs one name and all those after it. For a list A, B, C that is {A, B, C},
    // then {B, C}, then {C}. A name out of order loses to a later one in its round, and a name
    // that is not searched for is not found in its round.
    for (std::size_t i = first; i < names.size(); ++i) installed.insert("/usr/bin/" + names[i]);
    SCOPED_TRACE(names[first] + " and the names after it");
    const auto program =
        findProgram("/usr/bin", [&](const std::string& path) { return installed.contains(path); });
    ASSERT_TRUE(program);
    EXPECT_EQ(program->path, "/usr/bin/" + names[first]);
  }
}

// The slash form counts when "/cert" is the whole argument or is followed by a colon or a hyphen.
// With a plus or minus sign only the hyphen form counts, so "+cert-ignore" is a policy and
// "-cert:ignore" is not. The match is at the start of an argument, so a password or title that
// contains the text changes nothing.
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
    // The default goes to the end and everything else stays as it was and in its order, which
    // comparing whole lists checks. A given policy must not be followed by a second one.
    if (!row.policyGiven) expected.push_back("/cert:tofu,deny");
    EXPECT_EQ(withCertificatePolicy(row.args), expected);
  }
}

// Every client road gives the session window the menu entry's class, so that
// a dock groups it with the launcher; a class the list already names stays.
TEST(AdapterWindowClass, IsAddedUnlessTheListNamesOne) {
  // The colon is part of the match: "/wm-class:" with nothing behind it counts as a choice, while
  // "/wm-class" and "/wm-classes:x" do not and still get the default.
  struct Row {
    Args args;
    bool classGiven;
  };
  const std::vector<Row> rows = {
      {{}, false},
      {{"/v:host", "/cert:tofu"}, false},
      {{"/home/u/last.rdp"}, false},
      {{"/wm-class:Other"}, true},
      {{"/v:host", "/wm-class:"}, true},
      // only an option of its own names a class
      {{"/title:/wm-class:x"}, false},
      {{"/p:/wm-class:x"}, false},
      {{"wm-class:x"}, false},
      {{"/wm-classes:x"}, false},
      {{"/wm-class"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(empty)" : row.args.back());
    Args expected = row.args;
    if (!row.classGiven) expected.push_back("/wm-class:Kestrune");
    EXPECT_EQ(withWindowClass(row.args), expected);
  }
}

// The SDL client takes its window's class from SDL's variables only: SDL 2
// (FreeRDP 3.30's build) from its class variables, SDL 3 (Debian 13's
// 3.15) from its application id.
TEST(AdapterWindowClass, ReachesTheSdlClientThroughSdlsVariables) {
  // The order of the names is compared too, since these are vectors. The parentheses around the
  // braced list are needed because the preprocessor would take its commas as separators of macro
  // arguments.
  EXPECT_EQ(windowClassVariables(ClientKind::FreeRdp3Sdl),
            (Args{"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS", "SDL_APP_ID"}));
  EXPECT_EQ(windowClassVariables(ClientKind::FreeRdp3X11), Args{});
  EXPECT_EQ(windowClassVariables(ClientKind::FreeRdp2X11), Args{});
}

// The SDL client's own dialogs hold a refused logon's error for 15 s and
// would ask the user about certificates: it gets the console's callbacks,
// which ask nothing once the certificate policy is given.
TEST(AdapterClientOptions, OnlyTheSdlClientGetsTheConsolesCallbacks) {
  const Args args{"/v:h", "/cert:tofu,deny"};
  EXPECT_EQ(clientOptions(args, ClientKind::FreeRdp3Sdl),
            (Args{"/v:h", "/cert:tofu,deny", "+force-console-callbacks"}));
  // An option that is already in the list, wherever it stands, is not added a second time.
  EXPECT_EQ(clientOptions({"+force-console-callbacks", "/v:h"}, ClientKind::FreeRdp3Sdl),
            (Args{"+force-console-callbacks", "/v:h"}));
  EXPECT_EQ(clientOptions(args, ClientKind::FreeRdp3X11), args);
  EXPECT_EQ(clientOptions(args, ClientKind::FreeRdp2X11), args);
}

TEST(AdapterFreeRdp3, GetsTheListThroughADescriptor) {
  // Only the descriptor's number appears in the client's argv. The arguments themselves, a
  // password among them, stay off the command line that other processes can read.
  EXPECT_EQ(freeRdp3Argv("/usr/bin/sdl-freerdp3", 7),
            (Args{"/usr/bin/sdl-freerdp3", "/args-from:fd:7"}));
}

// No "/p:" argument reaches argv; its value becomes one line of input and "/from-stdin:force" is
// put at the end. The last password wins when there are several. An empty one still counts and
// sends a bare line feed, whereas a list without "/p:" gets neither the option nor any input.
TEST(AdapterFreeRdp2, PasswordGoesToStandardInput) {
  struct Row {
    Args args;
    Args argv;  // after the program path
    std::optional<std::string> input;
  };
  // Besides the password, the rows cover options that FreeRDP 3 writes as one list and FreeRDP 2
  // as several. "/gateway:g:gw.example:443" becomes "/g:gw.example:443", and
  // "/app:program:||calc,name:计算器,cmd:/x y" becomes "/app:", "/app-name:" and "/app-cmd:", in the
  // place where the list stood. Quotes around the whole list are dropped, but those inside a
  // value, as in "/open \"a b\"", are kept.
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
      // a list quoted for FreeRDP 3's parser: FreeRDP 2 gets the values bare
      {{"/app:\"program:||winword,name:Bob's Word\""},
       {"/app:||winword", "/app-name:Bob's Word"},
       std::nullopt},
      {{"/app:'program:||app,cmd:/open \"a b\"'"},
       {"/app:||app", "/app-cmd:/open \"a b\""},
       std::nullopt},
      // options that only look like one
      {{"/pth:abcd", "/proxy:http://p", "/u:/p:x", "p:x"},
       {"/pth:abcd", "/proxy:http://p", "/u:/p:x", "p:x"},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(empty)" : row.args.front());
    const FreeRdp2Command command = freeRdp2Command("/usr/bin/xfreerdp", row.args);
    // The rows leave out the program path, which has to come first as argv[0].
    Args argv{"/usr/bin/xfreerdp"};
    argv.insert(argv.end(), row.argv.begin(), row.argv.end());
    EXPECT_EQ(command.argv, argv);
    EXPECT_EQ(command.input, row.input);
  }
}

// More than one colon in an unbracketed host marks an IPv6 address, and the text after the last
// colon is then its port. "/v:::1:3389" is read as "::1" and 3389: FreeRDP 3 gets "/v:[::1]:3389",
// FreeRDP 2 gets "/v:[::1]" and a separate "/port:3389". A zone such as "%eth0" stays inside the
// brackets. A host with a single colon or none is left alone.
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
      // shorter than the option's name: passed on as they are
      {"", {""}, {""}},
      {"x", {"x"}, {"x"}},
      {"-x", {"-x"}, {"-x"}},
      {"/v", {"/v"}, {"/v"}},
  };
  // Wraps the argument in two unrelated options. This shows that the neighbours are untouched and
  // that the extra port argument for FreeRDP 2 lands directly behind the host, not at the end of
  // the list.
  const auto around = [](const Args& middle) {
    Args args{"/u:me"};
    args.insert(args.end(), middle.begin(), middle.end());
    args.push_back("/sound");
    return args;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    for (const ClientKind kind : {ClientKind::FreeRdp3X11, ClientKind::FreeRdp3Sdl}) {
      EXPECT_EQ(withBracketedHost(around({row.arg}), kind), around(row.freeRdp3));
    }
    EXPECT_EQ(withBracketedHost(around({row.arg}), ClientKind::FreeRdp2X11), around(row.freeRdp2));
  }
}

// The texts have the form of the link targets in Linux's /proc/PID/fd. Inode 0 is a value of its
// own, different from no result. Anything but plain digits between the brackets, or a missing
// closing bracket, gives nothing.
TEST(AdapterConnection, ReadsSocketInodes) {
  EXPECT_EQ(socketInode("socket:[12345]"), 12345u);
  EXPECT_EQ(socketInode("socket:[0]"), 0u);
  for (const char* target : {"pipe:[12345]", "socket:[]", "socket:[12a]", "socket:[12", "/dev/null",
                             "anon_inode:[eventfd]", "socket:[-1]"}) {
    EXPECT_EQ(socketInode(target), std::nullopt) << target;
  }
}

// Builds the expected endpoint for the tests below. The family is the number 4, not AF_INET, and
// the port is in host byte order, so callers that have a network-order port convert it first.
TcpEndpoint v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  TcpEndpoint endpoint;
  endpoint.family = 4;
  endpoint.address = {a, b, c, d};
  endpoint.port = port;
  return endpoint;
}

TEST(AdapterConnection, ReadsMappedAddressesAsIpv4) {
  const std::uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 7};
  std::uint32_t words[4];
  // Copying the bytes keeps them in network order whatever the byte order of the machine.
  std::memcpy(words, mapped, sizeof words);
  EXPECT_EQ(common::endpointFrom(AF_INET6, words, htons(3389)), v4(10, 0, 0, 7, 3389));
  // With AF_INET only the first of the four words is the address. Here it is zero, so the same
  // words now read as 0.0.0.0.
  EXPECT_EQ(common::endpointFrom(AF_INET, words, htons(80)), v4(0, 0, 0, 0, 80));
  // ::1 starts with zeros like a mapped address but lacks the two 0xff bytes, so it must stay
  // IPv6.
  const std::uint8_t loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::memcpy(words, loopback6, sizeof words);
  const TcpEndpoint six = common::endpointFrom(AF_INET6, words, htons(3389));
  EXPECT_EQ(six.family, 6);
  EXPECT_EQ(six.address[15], 1);
  EXPECT_EQ(six.port, 3389);
}

// Only the client's own socket to the server or gateway counts: not the
// display reached over TCP, not another program's connection to the server.
TEST(AdapterConnection, CountsOnlyTheClientsSocketToTheServer) {
  const auto socketTo = [](TcpEndpoint remote, unsigned long inode) {
    TcpSocket socket;
    socket.remote = remote;
    socket.inode = inode;
    return socket;
  };
  const TcpSocket display = socketTo(v4(127, 0, 0, 1, 6001), 11);
  const TcpSocket server = socketTo(v4(192, 0, 2, 5, 3389), 12);
  const TcpSocket otherProgram = socketTo(v4(192, 0, 2, 5, 3389), 99);
  const TcpSocket otherPort = socketTo(v4(192, 0, 2, 5, 3390), 13);
  // Inode 99 is missing here, which is what makes that socket another program's. It goes to the
  // same address and port as the client's own, so only the inode can tell the two apart.
  const std::set<unsigned long> clients{11, 12, 13};
  const std::vector<Target> targets{v4(192, 0, 2, 5, 3389)};
  struct Row {
    const char* name;
    std::vector<TcpSocket> sockets;
    std::vector<Target> targets;
    std::optional<unsigned long> found;
  };
  // The family stays unset, the form targetsOf gives a name that did not resolve. The port alone
  // then decides: 6001 and 3390 are passed over and the socket to 3389 is found.
  Target anyAddress;
  anyAddress.port = 3389;
  const Row rows[] = {
      {"the server", {display, server}, targets, 12},
      {"only the display", {display}, targets, std::nullopt},
      {"another program's", {otherProgram}, targets, std::nullopt},
      {"another port", {otherPort, display}, targets, std::nullopt},
      {"a name that did not resolve", {display, otherPort, server}, {anyAddress}, 12},
      {"no target", {server}, {}, std::nullopt},
      {"nothing established", {}, targets, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = serverSocket(row.sockets, clients, row.targets);
    EXPECT_EQ(found ? std::optional(found->inode) : std::nullopt, row.found);
  }
}

// A real connection on loopback, watched as the adapter watches the client
// (this process plays the client): who closes it first is what the watch
// reports, once, and a new connection is then found again.
TEST(AdapterConnection, TheWatchSeesWhoClosedTheConnection) {
  // The four ways leave our socket in different TCP states. Closing first leaves it waiting for
  // the server's FIN, or in TIME_WAIT once the server has closed too. A server that closes first
  // leaves it in CLOSE_WAIT, and a reset ends it at once.
  enum class Close { ByUs, ByUsThenServer, ByServer, ResetByServer };
  struct Row {
    const char* name;
    Close close;
    Look seen;
  };
  const Row rows[] = {
      {"the client closes first (a closed window)", Close::ByUs, Look::EndedHere},
      {"the client closes first, the server then (TIME_WAIT)", Close::ByUsThenServer,
       Look::EndedHere},
      {"the server closes first (the server gone)", Close::ByServer, Look::EndedThere},
      {"the server resets it", Close::ResetByServer, Look::EndedThere},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The bind asked for port 0, so the kernel picked a free one. This call writes it back into
    // address, which the connect lambda and the watch's target both use; without it they would
    // have port 0.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const auto connect = [&] {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // EXPECT is used here because ASSERT returns without a value, which a lambda that returns a
      // descriptor cannot do.
      EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      return fd;
    };
    // One thread can play both ends: on loopback the kernel completes the handshake into the
    // listen queue, so connect returns before accept4 is called.
    const int ours = connect();
    const int theirs = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(theirs, 0);
    // Both ends belong to this process, so the process id alone does not single one out. The
    // target does: only our end has the listener's port as its remote port, while the accepted end
    // has our ephemeral port there.
    ConnectionWatch watch(::getpid(), {v4(127, 0, 0, 1, ntohs(address.sin_port))});
    EXPECT_EQ(watch.look(), Look::Up);
    // An unchanged connection has to be reported as up again; only its end is reported once.
    EXPECT_EQ(watch.look(), Look::Up);
    // Holds the end that has to stay open during the looks. Closing it earlier would turn one case
    // into another, such as ByUs into ByUsThenServer.
    int leftOpen = -1;
    if (row.close == Close::ByUs || row.close == Close::ByUsThenServer) {
      ::close(ours);
      leftOpen = theirs;
      if (row.close == Close::ByUsThenServer) {
        ::usleep(20000);
        ::close(theirs);
        // Both ends are closed already in this case. The duplicate of the listener gives the
        // shared close below a valid descriptor.
        leftOpen = ::dup(listener);
      }
    } else {
      if (row.close == Close::ResetByServer) {
        // Lingering switched on with a time of zero makes close send an RST instead of the usual
        // FIN.
        const linger reset{1, 0};
        ::setsockopt(theirs, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      ::close(theirs);
      leftOpen = ours;
    }
    // Loopback delivers the FIN or RST at once; a few looks allow for it.
    Look seen = Look::Up;
    // At most 50 looks with 10 ms between them, so about half a second. The loop has to stop at
    // the first look that is not Up, because the next one would already say Down.
    for (int look = 0; look < 50 && seen == Look::Up; ++look) {
      seen = watch.look();
      if (seen == Look::Up) ::usleep(10000);
    }
    EXPECT_EQ(seen, row.seen);
    EXPECT_EQ(watch.look(), Look::Down) << "an ended connection is reported once";
    ::close(leftOpen);
    const int again = connect();
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_EQ(watch.look(), Look::Up) << "a new connection (a reconnect) is found";
    ::close(again);
    ::close(accepted);
    ::close(listener);
  }
}

TEST(AdapterConnection, TargetsAreTheResolvedAddresses) {
  // The first two are numeric and need no lookup. The top-level domain "invalid" is reserved and
  // does not resolve, so the third stands for a failed lookup on every machine.
  const auto targets = targetsOf({{"192.0.2.5", 3389}, {"::1", 443}, {"name.invalid", 3390}});
  // This has to be an ASSERT: with fewer entries the indexing below would read past the end.
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], v4(192, 0, 2, 5, 3389));
  EXPECT_EQ(targets[1].family, 6);
  EXPECT_EQ(targets[1].port, 443);
  EXPECT_EQ(targets[2].family, 0) << "any address at the port of a name that does not resolve";
  EXPECT_EQ(targets[2].port, 3390);
}

// A port in the host argument comes first, then "/port:", then 3389; a gateway defaults to 443 and
// is listed after the server. A port of 0 or 70000 drops the address instead of falling back to
// the default. An unbracketed "/v:::1" is an address as a whole, unlike a gateway, where the text
// behind the last colon is the port.
TEST(AdapterServer, ReadsTheServerAndGatewayFromTheArguments) {
  struct Row {
    Args args;
    std::vector<ServerAddress> addresses;
  };
  const Row rows[] = {
      {{"/v:192.0.2.5:3390", "/u:me"}, {{"192.0.2.5", 3390}}},
      {{"/v:host.example"}, {{"host.example", 3389}}},
      {{"/v:host.example", "/port:4000"}, {{"host.example", 4000}}},
      {{"/v:[::1]:3391"}, {{"::1", 3391}}},
      {{"/v:[::1]", "/port:3392"}, {{"::1", 3392}}},
      {{"/v:::1"}, {{"::1", 3389}}},
      {{"/v:h:0"}, {}},
      {{"/v:h:70000"}, {}},
      {{"/v:"}, {}},
      {{"/v:h", "/g:gw.example"}, {{"h", 3389}, {"gw.example", 443}}},
      {{"/v:h", "/gateway:type:http,g:gw.example:8443,u:me"}, {{"h", 3389}, {"gw.example", 8443}}},
      // FreeRDP 3 takes an IPv6 gateway unbracketed, its port after the last colon.
      {{"/v:h", "/gateway:g:2001:db8::1:8443"}, {{"h", 3389}, {"2001:db8::1", 8443}}},
      {{"/gateway:g:[2001:db8::2]:444"}, {{"2001:db8::2", 444}}},
      // The launcher hands over no connection file: a path names nothing.
      {{"/home/u/last.rdp", "/sound"}, {}},
      {{"", "x", "-x", "/v"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(serverAddresses(row.args), row.addresses);
  }
}

// Only exit status 147 is refined by the log; 131 and 0 pass through even when the log names a
// logon failure. A name counts once the byte after it shows that it is complete, so one at the
// very end of the log is ignored, and so is a longer name that merely begins like a known one. Of
// several names the last one decides.
TEST(AdapterFreeRdp2, LogonFailuresInItsLogBecomeTheirOwnStatus) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    int exitStatus;
    int status;
  };
  // The name starts after 81 bytes. The cut at 95 therefore falls behind "ERRCONNECT_LOG" and the
  // one at 87 behind "ERRCON", so each row splits the part it is named for.
  const std::string line =
      "[12:00:01:123] [1234:1235] [ERROR][com.freerdp.core] - freerdp_set_last_error_ex "
      "ERRCONNECT_LOGON_FAILURE [0x00020014]\n";
  const Row rows[] = {
      {"logon failure", {line}, 147, 134},
      {"cut inside the name", {line.substr(0, 95), line.substr(95)}, 147, 134},
      {"cut inside the prefix", {line.substr(0, 87), line.substr(87)}, 147, 134},
      {"one byte at a time", {}, 147, 134},
      {"wrong password", {"ERRCONNECT_WRONG_PASSWORD [0x00020015]\n"}, 147, 154},
      {"authentication", {"x ERRCONNECT_AUTHENTICATION_FAILED\n"}, 147, 132},
      {"locked out", {"ERRCONNECT_ACCOUNT_LOCKED_OUT\n"}, 147, 135},
      {"password expired", {"ERRCONNECT_PASSWORD_EXPIRED\n"}, 147, 148},
      {"certainly expired", {"ERRCONNECT_PASSWORD_CERTAINLY_EXPIRED\n"}, 147, 152},
      {"no credentials", {"ERRCONNECT_NO_OR_MISSING_CREDENTIALS\n"}, 147, 159},
      {"the last one counts",
       {"ERRCONNECT_LOGON_FAILURE\n", "ERRCONNECT_ACCOUNT_LOCKED_OUT\n"},
       147,
       135},
      {"a connection failure", {"ERRCONNECT_CONNECT_TRANSPORT_FAILED [0x0002000D]\n"}, 147, 147},
      {"a longer name", {"ERRCONNECT_LOGON_FAILURE_X\n"}, 147, 147},
      {"another status", {line}, 131, 131},
      {"a clean end", {line}, 0, 0},
      {"nothing", {}, 147, 147},
      {"a name at the very end", {"ERRCONNECT_LOGON_FAILURE"}, 147, 147},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LogonFailureScan scan;
    // This row has no pieces of its own. It is recognised by its name and gets the whole line one
    // character at a time, the hardest split for a scan that has to remember an unfinished name.
    if (std::string(row.name) == "one byte at a time") {
      for (char c : line) scan.feed(std::string_view(&c, 1));
    }
    for (const auto& piece : row.pieces) scan.feed(piece);
    EXPECT_EQ(freeRdp2Status(row.exitStatus, scan), row.status);
  }
}

TEST(AdapterFreeRdp2, KeepsOnlyAFewBytesOfALongLog) {
  LogonFailureScan scan;
  // An unfinished name of a mebibyte arrives in one piece. The scan has to give it up and still
  // recognise the name on the next line, whose status is 155.
  scan.feed("ERRCONNECT_" + std::string(1 << 20, 'A'));
  scan.feed("\nERRCONNECT_ACCESS_DENIED\n");
  EXPECT_EQ(scan.status(), 155);
}

TEST(AdapterExitStatus, CrashesAreReportedOtherSignalsAreNot) {
  using std::chrono::milliseconds;
  // The wait status is in the form waitpid gives. The hook value is what gets reported, and
  // nothing means no report at all. A crash is passed on as a negative signal number because the
  // shell's form would collide: SIGABRT is 6 on Linux, and 128 + 6 is 134, which the exit report
  // takes for a password problem. The adapter's own exit status does use the 128 form.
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
  for (const ClientKind kind :
       {ClientKind::FreeRdp3X11, ClientKind::FreeRdp3Sdl, ClientKind::FreeRdp2X11}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.waitStatus);
      EXPECT_EQ(hookStatus(kind, {row.waitStatus, std::nullopt}), row.hook);
      // The same exits again with a connection that was last up long before the end. The time must
      // not change the outcome for any of the three clients.
      EXPECT_EQ(hookStatus(kind, {row.waitStatus, milliseconds(99999)}), row.hook);
      EXPECT_EQ(ownStatus(row.waitStatus), row.own);
    }
  }
  // Going through all the classic signals, 1 to 31, shows that these five are the whole set and
  // not just members of it.
  for (int signal = 1; signal < 32; ++signal) {
    EXPECT_EQ(isCrashSignal(signal), signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                                         signal == SIGFPE || signal == SIGABRT)
        << signal;
  }
}

// The SDL client says "connection failed" (131) when its window is closed;
// its log tells that from a lost connection (FreeRDP's "cancelled" for a
// session ended here, another error for a lost one); without a word from it,
// that its connection was up right before its end.
TEST(AdapterExitStatus, SdlConnectionFailedEndedHereAsItsLogOrItsConnectionSays) {
  using std::chrono::milliseconds;
  // The log's word outranks the time. With cancelled true, 131 becomes the ended-here status even
  // 9 seconds after the connection was last up; with false it stays 131 even at 0 ms. Only when
  // the log says nothing does the time decide: kEndedHereWithin itself still counts as ended here,
  // one millisecond more does not, and no connection at all leaves 131.
  struct Row {
    ClientKind kind;
    int status;
    std::optional<milliseconds> sinceConnected;
    std::optional<bool> cancelled;
    int hook;
  };
  const std::optional<bool> unsaid;
  const Row rows[] = {
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(0), true, kEndedHereStatus},
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(300), true, kEndedHereStatus},
      // cancelled while reconnecting: the user closed the window
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(9000), true, kEndedHereStatus},
      // lost, however soon the client gave up (FreeRDP 3.15 with one
      // reconnect: within the second)
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(0), false, 131},
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(200), false, 131},
      {ClientKind::FreeRdp3Sdl, 131, std::nullopt, false, 131},
      // no word from the log: the time from the connection's end
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(0), unsaid, kEndedHereStatus},
      {ClientKind::FreeRdp3Sdl, 131, kEndedHereWithin, unsaid, kEndedHereStatus},
      {ClientKind::FreeRdp3Sdl, 131, kEndedHereWithin + milliseconds(1), unsaid, 131},
      {ClientKind::FreeRdp3Sdl, 131, milliseconds(240000), unsaid, 131},
      {ClientKind::FreeRdp3Sdl, 131, std::nullopt, unsaid, 131},
      // other statuses keep their meaning
      {ClientKind::FreeRdp3Sdl, 134, milliseconds(0), true, 134},
      {ClientKind::FreeRdp3Sdl, 135, milliseconds(0), unsaid, 135},
      {ClientKind::FreeRdp3Sdl, 141, milliseconds(0), true, 141},
      {ClientKind::FreeRdp3Sdl, 1, milliseconds(0), true, 1},
      // the other clients' 131 is a failure
      {ClientKind::FreeRdp3X11, 131, milliseconds(0), true, 131},
      {ClientKind::FreeRdp2X11, 131, milliseconds(0), unsaid, 131},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) +
                 (row.cancelled ? (*row.cancelled ? " cancelled" : " lost") : " unsaid"));
    // The braces fill the wait status, the time and the log's word in that order; whatever else
    // ClientExit holds keeps its default.
    EXPECT_EQ(hookStatus(row.kind, {W_EXITCODE(row.status, 0), row.sinceConnected, row.cancelled}),
              row.hook);
  }
}

// FreeRDP's own word on how the connection ended: the last error it set, by
// its name and number as it logs them.
TEST(AdapterLog, KeepsTheLastErrorFreeRdpSet) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    std::string last;
  };
  // The name ends after 116 bytes, so the cut at 118 falls between "[" and "0x", inside the mark
  // that introduces the number.
  const std::string cancelled =
      "[13:17:05:979] [2330:091a] [ERROR][com.freerdp.core] - [freerdp_abort_connect_context]: "
      "ERRCONNECT_CONNECT_CANCELLED [0x0002000B]\n";
  // Here the name ends after exactly 115 bytes. The first piece of the cut row thus ends with a
  // complete name whose number has not arrived yet, and the scan must wait for it.
  const std::string lost =
      "[13:15:38:139] [15846:3dfa] [ERROR][com.freerdp.core] - [transport_read_layer]: "
      "ERRCONNECT_CONNECT_TRANSPORT_FAILED [0x0002000D]\n";
  // A name without its number does not count as an error being set, so the earlier one has to
  // remain the last.
  const std::string noNumber = "x ERRCONNECT_CONNECT_FAILED\n";
  const Row rows[] = {
      {"a closed window", {cancelled}, "ERRCONNECT_CONNECT_CANCELLED"},
      {"a lost connection", {lost}, "ERRCONNECT_CONNECT_TRANSPORT_FAILED"},
      {"lost, then the window closed", {lost, cancelled}, "ERRCONNECT_CONNECT_CANCELLED"},
      {"cut after the name",
       {lost.substr(0, 115), lost.substr(115)},
       "ERRCONNECT_CONNECT_TRANSPORT_FAILED"},
      {"cut inside the number's mark",
       {cancelled.substr(0, 118), cancelled.substr(118)},
       "ERRCONNECT_CONNECT_CANCELLED"},
      {"a name without a number", {cancelled, noNumber}, "ERRCONNECT_CONNECT_CANCELLED"},
      {"nothing", {"[WARN] SDL2 client does not support clipboard!\n"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LogonFailureScan scan;
    for (const auto& piece : row.pieces) scan.feed(piece);
    EXPECT_EQ(scan.lastError(), row.last);
  }
  // Both lines in one stream, byte by byte, with the cancellation last. Comparing with
  // kCancelledName also ties that constant to the spelling used in the log lines above.
  LogonFailureScan bytewise;
  for (const char c : lost + cancelled) bytewise.feed(std::string_view(&c, 1));
  EXPECT_EQ(bytewise.lastError(), kCancelledName);
}

// After the client refused a changed certificate (each FreeRDP says so in
// its log), its failure is the report's "cannot verify", whichever status
// the client chose for it (FreeRDP 3 143, FreeRDP 2 147).
TEST(AdapterExitStatus, AFailureAfterARefusedCertificateIsTheCertificatesStatus) {
  // The flag replaces any of these failures, even status 1, for each kind of client. The same exit
  // with the flag cleared keeps its own status, so the change comes from the flag alone.
  for (const ClientKind kind :
       {ClientKind::FreeRdp3X11, ClientKind::FreeRdp3Sdl, ClientKind::FreeRdp2X11}) {
    for (const int status : {131, 143, 147, 1}) {
      SCOPED_TRACE(status);
      ClientExit ending{W_EXITCODE(status, 0), std::nullopt};
      ending.certificateRefused = true;
      EXPECT_EQ(hookStatus(kind, ending), common::kCertificateRefusedStatus);
      ending.certificateRefused = false;
      EXPECT_EQ(hookStatus(kind, ending), status);
    }
    // A refusal only explains a failure: an exit with 0 stays 0, and a crash further down is still
    // reported as the crash.
    ClientExit clean{W_EXITCODE(0, 0), std::nullopt};
    clean.certificateRefused = true;
    EXPECT_EQ(hookStatus(kind, clean), 0);
    ClientExit crashed{W_EXITCODE(0, SIGSEGV), std::nullopt};
    crashed.certificateRefused = true;
    EXPECT_EQ(hookStatus(kind, crashed), -SIGSEGV);
  }
}

TEST(AdapterLog, FindsTheRefusedCertificateInPiecesOfAnySize) {
  const std::string line =
      "[13:15:33:656] [15846:3dfa] [ERROR][com.freerdp.crypto] - [tls_do_handshake]: "
      "certificate not trusted, aborting.\n";
  // The text sought begins after 78 bytes, so the cuts at 85 and 100 fall behind "certifi" and
  // "certificate not truste". The cuts at 0 and at the full length feed one empty piece, before or
  // after the line.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{85}, std::size_t{100}, line.size()}) {
    SCOPED_TRACE(cut);
    ClientLog log;
    log.feed(line.substr(0, cut));
    log.feed(line.substr(cut));
    EXPECT_TRUE(log.certificateRefused.found());
  }
  ClientLog bytewise;
  for (const char c : line) bytewise.feed(std::string_view(&c, 1));
  EXPECT_TRUE(bytewise.certificateRefused.found());
  // None of these may match: two warnings about a changed host key, and the sought text broken off
  // at "abort" by a line feed.
  ClientLog other;
  // what 3.30 warns of when it trusts a new certificate on first use
  other.feed("@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n");
  other.feed("Host key verification failed.\n");
  other.feed("certificate not trusted, abort");
  other.feed("\n");
  EXPECT_FALSE(other.certificateRefused.found());
  // A mebibyte without a line feed directly before the text must neither hide it nor be needed to
  // find it.
  ClientLog long_;
  long_.feed(std::string(1 << 20, '@'));
  long_.feed(std::string(kCertificateRefusedText));
  EXPECT_TRUE(long_.certificateRefused.found());
}

// Look by look, what the adapter makes of the client's connection: who
// closed it last, how soon before the end, and whether a session was
// established (held for kSessionAfter, or lost and retried).
TEST(AdapterConnectionHistory, TellsAClosedWindowFromALostSessionFromNoSession) {
  using std::chrono::milliseconds;
  using Clock = ConnectionHistory::Clock;
  struct Step {
    int atMs;
    Look look;
  };
  // lastUpMs is the last look that still saw the connection, not the look that noticed its end.
  // For a window closed at 5100 and an end at 5150, the last such look was at 5000, so 150 ms is
  // expected. The two rows lost within a second differ only in what follows: a later Down while
  // the client lives on means it is retrying and counts as a session, an immediate end does not.
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int endMs;
    std::optional<int> lastUpMs;
    bool established;
  };
  const std::vector<Row> rows = {
      {"never connected", {{0, Look::Down}, {200, Look::Down}}, 300, std::nullopt, false},
      {"window closed after a session",
       {{0, Look::Up}, {5000, Look::Up}, {5100, Look::EndedHere}},
       5150,
       5000,
       true},
      {"window closed, seen only after the end",
       {{0, Look::Up}, {5000, Look::Up}, {5150, Look::EndedHere}},
       5150,
       5000,
       true},
      {"server gone, one reconnect given up at once (3.15)",
       {{0, Look::Up}, {5000, Look::Up}, {5200, Look::EndedThere}, {5400, Look::Down}},
       5450,
       5000,
       true},
      {"server gone, reconnects retried (3.30)",
       {{0, Look::Up}, {5000, Look::Up}, {5200, Look::EndedThere}, {9000, Look::Down}},
       20000,
       5000,
       true},
      {"lost within a second, then retried",
       {{0, Look::Up}, {800, Look::Up}, {1000, Look::EndedThere}, {3000, Look::Down}},
       4000,
       800,
       true},
      {"lost within a second, given up at once: no session seen",
       {{0, Look::Up}, {800, Look::Up}, {1000, Look::EndedThere}},
       1100,
       800,
       false},
      {"refused in the connection sequence",
       {{0, Look::Up}, {200, Look::Up}, {400, Look::EndedThere}},
       420,
       200,
       false},
      {"certificate refused here", {{0, Look::Up}, {200, Look::EndedHere}}, 250, 0, false},
      {"lost, then reconnected, then the window closed",
       {{0, Look::Up},
        {1000, Look::EndedThere},
        {1200, Look::Down},
        {6000, Look::Up},
        {7000, Look::Up},
        {7100, Look::EndedHere}},
       7150,
       7000,
       true},
      {"still up at the end", {{0, Look::Up}, {4000, Look::Up}}, 4100, 4000, true},
  };
  // Any fixed point will do, since only differences matter. The times are handed in, so the test
  // covers 20 seconds of history without sleeping.
  const Clock::time_point origin{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectionHistory history;
    for (const Step& step : row.steps) history.record(step.look, origin + milliseconds(step.atMs));
    const ClientExit ending = history.ending(0, origin + milliseconds(row.endMs));
    // Both must agree on whether the connection was ever up before either is dereferenced; a
    // client that never connected has no time at all.
    ASSERT_EQ(ending.sinceConnected.has_value(), row.lastUpMs.has_value());
    if (row.lastUpMs) {
      EXPECT_EQ(*ending.sinceConnected, milliseconds(row.endMs - *row.lastUpMs));
    }
    // The answer has to be present in every row: a client that never connected gives false, not an
    // empty optional.
    EXPECT_EQ(ending.established, std::optional<bool>(row.established));
  }
}

}  // namespace
}  // namespace kestrune::client
