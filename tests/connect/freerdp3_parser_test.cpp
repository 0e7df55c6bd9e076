// What FreeRDP 3's own command-line parser makes of the hand-over for a
// connection file: the launcher's argument list is written into a pipe and
// read back by the FreeRDP 3 build's client library through
// "/args-from:fd:N", as the client reads it, and the settings it gives are
// compared with what the reader kept and the dialog shows. Values with
// apostrophes, quotes, backslashes and Chinese reach the settings intact;
// values the comma lists cannot carry are refused and listed instead.
#include <freerdp/client/cmdline.h>
#include <freerdp/settings.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/client_contract.hpp"
#include "common/comma_list.hpp"
#include "connect/connection_file.hpp"
#include "connect/file_session.hpp"

namespace kestrune {
namespace {

// The settings FreeRDP 3 takes from the arguments; nothing when it refuses
// them.
struct Parsed {
  std::string host;
  unsigned port = 0;
  std::string user, domain, password;
  std::string program, name, command;
  std::string gatewayHost;
  unsigned gatewayPort = 0;
  std::string loadBalanceInfo;
};

std::string textOf(const rdpSettings* settings, FreeRDP_Settings_Keys_String key) {
  const char* value = freerdp_settings_get_string(settings, key);
  return value == nullptr ? "" : value;
}

std::optional<Parsed> parsedByFreeRdp(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const std::string text = common::handoverText(args);
  const bool written = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fds[1]);
  if (!written) return std::nullopt;
  std::string program = "sdl-freerdp";
  std::string from = "/args-from:fd:" + std::to_string(fds[0]);
  char* argv[] = {program.data(), from.data(), nullptr};
  rdpSettings* settings = freerdp_settings_new(0);
  const int status = freerdp_client_settings_parse_command_line_arguments(settings, 2, argv, FALSE);
  std::optional<Parsed> parsed;
  if (status == 0) {
    parsed = Parsed{
        textOf(settings, FreeRDP_ServerHostname),
        freerdp_settings_get_uint32(settings, FreeRDP_ServerPort),
        textOf(settings, FreeRDP_Username),
        textOf(settings, FreeRDP_Domain),
        textOf(settings, FreeRDP_Password),
        textOf(settings, FreeRDP_RemoteApplicationProgram),
        textOf(settings, FreeRDP_RemoteApplicationName),
        textOf(settings, FreeRDP_RemoteApplicationCmdLine),
        textOf(settings, FreeRDP_GatewayHostname),
        freerdp_settings_get_uint32(settings, FreeRDP_GatewayPort),
        {},
    };
    const auto* cookie =
        static_cast<const char*>(freerdp_settings_get_pointer(settings, FreeRDP_LoadBalanceInfo));
    const UINT32 length = freerdp_settings_get_uint32(settings, FreeRDP_LoadBalanceInfoLength);
    if (cookie != nullptr) parsed->loadBalanceInfo.assign(cookie, length);
  }
  freerdp_settings_free(settings);
  close(fds[0]);
  return parsed;
}

const common::Credentials kTyped{"ana", "typed 'secret', \"quoted\""};

struct RoundTrip {
  const char* name;
  std::string lines;  // after the computer's line
};

void PrintTo(const RoundTrip& row, std::ostream* out) {
  *out << row.name;
}

class FreeRdp3Parser : public testing::TestWithParam<RoundTrip> {};

// Every value the reader keeps reaches FreeRDP 3's settings as the reader
// kept it, and the dialog shows that same value.
TEST_P(FreeRdp3Parser, TakesEveryKeptValueAsTheDialogShowsIt) {
  const auto file =
      connect::readConnectionFile("full address:s:pc.example:3390\r\n" + GetParam().lines);
  ASSERT_TRUE(file.computer);
  EXPECT_EQ(file.refused, std::vector<std::string>{});
  const auto parsed = parsedByFreeRdp(connect::fileSessionArgs(file, kTyped));
  ASSERT_TRUE(parsed) << "FreeRDP 3 refused the arguments";
  EXPECT_EQ(parsed->host, "pc.example");
  EXPECT_EQ(parsed->port, 3390u);
  EXPECT_EQ(parsed->user, kTyped.username);
  EXPECT_EQ(parsed->password, kTyped.password);
  EXPECT_EQ(parsed->domain, file.domain);
  EXPECT_EQ(parsed->loadBalanceInfo, file.loadBalanceInfo);
  const std::string body = connect::loginDialogFor(file, "office.rdp", false).body;
  if (file.program) {
    EXPECT_EQ(parsed->program, file.program->program);
    EXPECT_EQ(parsed->name, file.program->name);
    EXPECT_EQ(parsed->command, file.program->command);
    const std::string shownName = file.program->name.empty() ? parsed->program : parsed->name;
    EXPECT_NE(body.find("\n远程程序：" + shownName + "\n"), std::string::npos) << body;
    if (!parsed->command.empty()) {
      EXPECT_NE(body.find("\n命令行：" + parsed->command), std::string::npos) << body;
    }
  }
  if (file.gateway) {
    EXPECT_EQ(parsed->gatewayHost, file.gateway->address.host);
    EXPECT_EQ(parsed->gatewayPort, static_cast<unsigned>(file.gateway->address.port));
  }
}

const std::string kApp = "remoteapplicationmode:i:1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FreeRdp3Parser,
    testing::Values(
        RoundTrip{"PlainProgram", kApp + "remoteapplicationprogram:s:||calc\r\n"},
        RoundTrip{"ApostropheInTheName", kApp + "remoteapplicationprogram:s:||winword\r\n"
                                                "remoteapplicationname:s:Bob's Word\r\n"},
        RoundTrip{"TwoApostrophes", kApp + "remoteapplicationprogram:s:||winword\r\n"
                                           "remoteapplicationname:s:Bob's and Ann's ''\r\n"
                                           "remoteapplicationcmdline:s:/safe\r\n"},
        RoundTrip{"QuotesInTheCommandLine",
                  kApp + "remoteapplicationprogram:s:C:\\Tools\\app.exe\r\n"
                         "remoteapplicationcmdline:s:/open \"C:\\My Files\\a b.txt\" /q\r\n"},
        RoundTrip{"QuoteAtTheEnd", kApp + "remoteapplicationprogram:s:||app\r\n"
                                          "remoteapplicationcmdline:s:\"x\"\r\n"},
        RoundTrip{"BackslashesInside", kApp + "remoteapplicationprogram:s:\\\\srv\\share\\a.exe\r\n"
                                              "remoteapplicationname:s:C:\\Apps\\\\\r\n"
                                              "remoteapplicationcmdline:s:a\\b\\\\c\r\n"},
        RoundTrip{"Chinese", kApp + "remoteapplicationprogram:s:||报表\r\n"
                                    "remoteapplicationname:s:报表（财务部）\r\n"
                                    "remoteapplicationcmdline:s:/月份 十二月\r\n"},
        RoundTrip{"ChineseWithAnApostrophe", kApp + "remoteapplicationprogram:s:||报表\r\n"
                                                    "remoteapplicationname:s:李雷's 报表\r\n"},
        RoundTrip{"DomainAndLoadBalanceCookie",
                  "domain:s:CORP\r\n"
                  "loadbalanceinfo:s:tsv://MS Terminal Services Plugin.1.Desktops\r\n"},
        RoundTrip{"Gateway", "gatewayhostname:s:gw.example:8443\r\ngatewayusagemethod:i:1\r\n"},
        RoundTrip{"GatewayOnDemand", "gatewayhostname:s:gw.example\r\ngatewayusagemethod:i:2\r\n"},
        RoundTrip{"Ipv6Gateway",
                  "gatewayhostname:s:[2001:db8::1]:443\r\ngatewayusagemethod:i:1\r\n"},
        RoundTrip{"Ipv6GatewayWithoutPort",
                  "gatewayhostname:s:2001:db8::7\r\ngatewayusagemethod:i:1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the reader refuses would not have reached FreeRDP as it stands: a
// comma, a trailing backslash and both kinds of quote change the remote
// program's values when written as they are.
TEST(FreeRdp3ParserRefusals, ValuesTheListsCannotCarryAreRefusedAndWouldHaveChanged) {
  struct Row {
    const char* name;
    const char* command;
  };
  const Row rows[] = {
      {"comma", "a,name:x"},
      {"trailing backslash", "C:\\Apps\\"},
      {"both quotes", "say \"it's\""},
  };
  for (const Row& row : rows) {
    const auto file = connect::readConnectionFile(
        "full address:s:pc.example\r\n" + kApp +
        "remoteapplicationprogram:s:||app\r\nremoteapplicationname:s:App\r\n"
        "remoteapplicationcmdline:s:" +
        row.command + "\r\n");
    EXPECT_FALSE(file.program) << row.name;
    EXPECT_EQ(file.refused, std::vector<std::string>{"无法使用的远程程序设置"}) << row.name;
    // Written as it stands, the value would not come back.
    const std::string unquoted = std::string("/app:program:||app,cmd:") + row.command + ",name:App";
    const auto parsed = parsedByFreeRdp({"/v:pc.example", unquoted});
    EXPECT_TRUE(!parsed || parsed->command != row.command || parsed->name != "App") << row.name;
  }
}

// The launcher's own list writer against the parser, value by value.
TEST(FreeRdp3ParserRefusals, EveryListTheWriterGivesComesBackWhole) {
  const std::vector<std::string> values{"Bob's Word", "say \"hi\"",   "''",    "\"\"",
                                        "a\\b",       "C:\\Apps\\\\", "报表",  "x'",
                                        "'x",         "\"x",          "a b  c"};
  for (const auto& value : values) {
    const auto list = common::commaList({{"program:", "||app"}, {"cmd:", value}});
    ASSERT_TRUE(list) << value;
    const auto parsed = parsedByFreeRdp({"/v:pc.example", "/app:" + *list});
    ASSERT_TRUE(parsed) << *list;
    EXPECT_EQ(parsed->program, "||app") << *list;
    EXPECT_EQ(parsed->command, value) << *list;
  }
}

}  // namespace
}  // namespace kestrune
