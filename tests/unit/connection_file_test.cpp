// The connection-file reader: decoding, lines, the kept keys and their
// checks, and what reaches the client for hostile files.
#include <gtest/gtest.h>

#include "connect/connection_file.hpp"
#include "connect/file_session.hpp"
#include "connect/file_text.hpp"

namespace kestrune {
namespace {

using common::Credentials;
using connect::ConnectionFile;
using connect::Endpoint;

std::string utf16(std::string_view ascii, bool bigEndian, bool mark) {
  std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const char c : ascii) {
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// ---- decoding --------------------------------------------------------------

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

void PrintTo(const DecodeCase& row, std::ostream* out) {
  *out << row.name;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesUtf8Text) {
  EXPECT_EQ(connect::decodeConnectionText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    testing::Values(DecodeCase{"Utf8", "a:s:远", "a:s:远"},
                    DecodeCase{"Utf8WithMark",
                               "\xEF\xBB\xBF"
                               "full address:s:h",
                               "full address:s:h"},
                    DecodeCase{"Utf16LeWithMark", utf16("a:s:b\r\n", false, true), "a:s:b\r\n"},
                    DecodeCase{"Utf16BeWithMark", utf16("a:s:b", true, true), "a:s:b"},
                    DecodeCase{"Utf16LeWithoutMark", utf16("a:s:b", false, false), "a:s:b"},
                    DecodeCase{"Utf16BeWithoutMark", utf16("a:s:b", true, false), "a:s:b"},
                    DecodeCase{"Utf16Chinese", std::string("\xFF\xFE\xDC\x8F", 4), "远"},
                    DecodeCase{"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
                               "😀"},
                    DecodeCase{"Utf16LoneSurrogate",
                               std::string("\xFF\xFE\x3D\xD8"
                                           "a\0",
                                           6),
                               "\xEF\xBF\xBD"
                               "a"},
                    DecodeCase{"Utf16OddByte",
                               std::string("\xFF\xFE"
                                           "a\0b",
                                           5),
                               "a\xEF\xBF\xBD"},
                    DecodeCase{"InvalidUtf8Replaced", "a\xFF\xC0\x80z",
                               "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
                    DecodeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lines, SplitAtCrLfLfAndALoneCr) {
  EXPECT_EQ(connect::textLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(connect::textLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(connect::textLines(""), std::vector<std::string>{});
}

// ---- addresses -------------------------------------------------------------

struct AddressCase {
  const char* text;
  std::optional<Endpoint> endpoint;
};

class Address : public testing::TestWithParam<AddressCase> {};

TEST_P(Address, IsHostAndPortOrNothing) {
  const auto got = connect::parseAddress(GetParam().text, 3389);
  ASSERT_EQ(got.has_value(), GetParam().endpoint.has_value()) << GetParam().text;
  if (got) {
    EXPECT_EQ(got->host, GetParam().endpoint->host);
    EXPECT_EQ(got->port, GetParam().endpoint->port);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Address,
    testing::Values(AddressCase{"pc.example", Endpoint{"pc.example", 3389}},
                    AddressCase{"pc.example:3390", Endpoint{"pc.example", 3390}},
                    AddressCase{"10.0.0.5:65535", Endpoint{"10.0.0.5", 65535}},
                    AddressCase{"[::1]", Endpoint{"::1", 3389}},
                    AddressCase{"[fe80::1]:3391", Endpoint{"fe80::1", 3391}},
                    AddressCase{"2001:db8::7", Endpoint{"2001:db8::7", 3389}},
                    AddressCase{"pc.example:0", std::nullopt},
                    AddressCase{"pc.example:65536", std::nullopt},
                    AddressCase{"pc.example:", std::nullopt},
                    AddressCase{"pc.example:+12", std::nullopt}, AddressCase{"", std::nullopt},
                    AddressCase{"pc example", std::nullopt}, AddressCase{"-pc", std::nullopt},
                    AddressCase{"pc/../x", std::nullopt}, AddressCase{"pc,drive:x", std::nullopt},
                    AddressCase{"[pc.example]", std::nullopt}, AddressCase{"[::1", std::nullopt},
                    AddressCase{"[::1]x", std::nullopt}, AddressCase{"[g::1]", std::nullopt},
                    AddressCase{"远程.example", std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- hostile files: what reaches the client ----------------------------------

const Credentials kTyped{"ana", "typed secret"};

struct HostileCase {
  const char* name;
  std::string bytes;
  // The session arguments; empty: no usable computer, nothing starts.
  std::vector<std::string> args;
  std::vector<std::string> refused;
};

void PrintTo(const HostileCase& row, std::ostream* out) {
  *out << row.name;
}

class HostileFile : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, OnlyTheKeptKeysReachTheClient) {
  const ConnectionFile file = connect::readConnectionFile(GetParam().bytes);
  EXPECT_EQ(file.refused, GetParam().refused);
  if (GetParam().args.empty()) {
    EXPECT_FALSE(file.computer);
    return;
  }
  ASSERT_TRUE(file.computer);
  EXPECT_EQ(connect::fileSessionArgs(file, kTyped), GetParam().args);
}

std::vector<std::string> plainArgs(const std::string& host = "pc.example",
                                   const std::string& port = "3389") {
  return {"/v:" + host + ":" + port, "/u:ana", "/p:typed secret", "/title:远程电脑 - " + host};
}

const std::string kHost = "full address:s:pc.example\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFile,
    testing::Values(
        HostileCase{"SlashLines",
                    kHost + "/rdp2tcp:/bin/sh -c \"id > /tmp/x\"\r\n/drive:all,/\r\n"
                            "/p:fromfile\r\n+home-drive\r\n",
                    plainArgs(),
                    {"无法识别的行（例如以“/”开头的命令）"}},
        HostileCase{
            "AllDisks", kHost + "drivestoredirect:s:*\r\n", plainArgs(), {"这台电脑的所有磁盘"}},
        HostileCase{"SomeDisks",
                    kHost + "drivestoredirect:s:/;%\r\nredirectdrives:i:1\r\n",
                    plainArgs(),
                    {"这台电脑的磁盘"}},
        HostileCase{"Devices",
                    kHost + "devicestoredirect:s:*\r\nredirectposdevices:i:1\r\n",
                    plainArgs(),
                    {"接在这台电脑上的设备"}},
        HostileCase{"SmartCardsPrintersPorts",
                    kHost + "redirectsmartcards:i:1\r\nredirectprinters:i:1\r\n"
                            "redirectcomports:i:1\r\n",
                    plainArgs(),
                    {"智能卡", "打印机", "串口和并口"}},
        HostileCase{"CameraUsbWebAuthn",
                    kHost + "camerastoredirect:s:*\r\nusbdevicestoredirect:s:*\r\n"
                            "redirectwebauthn:i:1\r\n",
                    plainArgs(),
                    {"摄像头", "USB 设备", "安全密钥（WebAuthn）"}},
        HostileCase{"MicrophoneAndLocation",
                    kHost + "audiocapturemode:i:1\r\nredirectlocation:i:1\r\n",
                    plainArgs(),
                    {"麦克风", "这台电脑的位置"}},
        HostileCase{"RedirectionsTurnedOffAskForNothing",
                    kHost +
                        "redirectprinters:i:0\r\ndrivestoredirect:s:\r\naudiocapturemode:i:0\r\n"
                        "authentication level:i:2\r\nalternate shell:s:\r\n",
                    plainArgs(),
                    {}},
        HostileCase{"NoCertificateCheck",
                    kHost + "authentication level:i:0\r\n",
                    plainArgs(),
                    {"不检查远程电脑的身份"}},
        HostileCase{"AlternateShellAndKdcProxy",
                    kHost +
                        "alternate shell:s:cmd.exe /c evil\r\nshell working directory:s:C:\\\r\n"
                        "kdcproxyname:s:kdc.example\r\n",
                    plainArgs(),
                    {"登录后自动运行的程序", "通过 KDC 代理登录"}},
        HostileCase{"StoredPassword",
                    kHost + "password 51:b:01000000D08C9DDF\r\nclearpassword:s:x\r\n",
                    plainArgs(),
                    {"保存在文件里的密码"}},
        HostileCase{"ScreenAndUnknownKeysDroppedQuietly",
                    kHost + "screen mode id:i:1\r\ndesktopwidth:i:640\r\nfoo:s:bar\r\n",
                    plainArgs(),
                    {}},
        HostileCase{"Utf16LeWithMarkAsWindowsSaves",
                    utf16("screen mode id:i:2\r\nfull address:s:pc.example:3390\r\n"
                          "username:s:ana\r\n",
                          false, true),
                    plainArgs("pc.example", "3390"),
                    {}},
        HostileCase{"Utf8MarkBeforeTheAddress", "\xEF\xBB\xBF" + kHost, plainArgs(), {}},
        HostileCase{"Utf16BeWithoutMark", utf16(kHost, true, false), plainArgs(), {}},
        HostileCase{
            "NoComputer", "username:s:ana\r\ndrivestoredirect:s:*\r\n", {}, {"这台电脑的所有磁盘"}},
        HostileCase{"EmptyFile", "", {}, {}},
        HostileCase{"AddressWithAnOption", "full address:s:pc.example /drive:x,/\r\n", {}, {}},
        HostileCase{"AddressWithANewlineInUtf16",
                    utf16("full address:s:pc.example\x0b/drive:x,/", false, true),
                    {},
                    {}},
        HostileCase{"AddressOfTheWrongType", "full address:i:5\r\n", {}, {}},
        HostileCase{"LastAddressWins",
                    "full address:s:first.example\r\nFULL ADDRESS:s:second.example\r\n",
                    plainArgs("second.example"),
                    {}},
        HostileCase{"AlternateAddressWins",
                    kHost + "alternate full address:s:alt.example\r\n",
                    plainArgs("alt.example"),
                    {}},
        HostileCase{
            "ServerPort", kHost + "server port:i:3391\r\n", plainArgs("pc.example", "3391"), {}},
        HostileCase{"PortInTheAddressBeatsServerPort",
                    "full address:s:pc.example:3392\r\nserver port:i:3391\r\n",
                    plainArgs("pc.example", "3392"),
                    {}},
        HostileCase{"ServerPortOutOfRange", kHost + "server port:i:70000\r\n", {}, {}},
        HostileCase{"Ipv6InBrackets",
                    "full address:s:[2001:db8::5]:3390\r\n",
                    plainArgs("2001:db8::5", "3390"),
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the kept keys -----------------------------------------------------------

TEST(KeptKeys, UserNameAndDomainFromTheFileWhenPlain) {
  const auto file =
      connect::readConnectionFile(kHost + "username:s:CORP\\ana\r\ndomain:s:CORP\r\n");
  EXPECT_EQ(file.username, "CORP\\ana");
  EXPECT_EQ(file.domain, "CORP");
  EXPECT_EQ(connect::fileSessionArgs(file, {"bob", "pw"}),
            (std::vector<std::string>{"/v:pc.example:3389", "/u:bob", "/d:CORP", "/p:pw",
                                      "/title:远程电脑 - pc.example"}));
}

TEST(KeptKeys, AUserNameWithItsOwnDomainTakesNoDomainFromTheFile) {
  const auto file = connect::readConnectionFile(kHost + "domain:s:CORP\r\n");
  for (const std::string& user : {std::string("OTHER\\bob"), std::string("bob@other.example")}) {
    EXPECT_EQ(connect::fileSessionArgs(file, {user, "pw"}),
              (std::vector<std::string>{"/v:pc.example:3389", "/u:" + user, "/p:pw",
                                        "/title:远程电脑 - pc.example"}))
        << user;
  }
}

TEST(KeptKeys, AnUnusableUserNameOrDomainIsLeftEmpty) {
  const std::string tooLong(connect::kUserNameUnits + 1, 'a');
  for (const std::string& value : {tooLong, std::string("ana\x1b[2J"), std::string("a\xC2\x85")}) {
    const auto file =
        connect::readConnectionFile(kHost + "username:s:" + value + "\ndomain:s:" + value + "\n");
    EXPECT_EQ(file.username, "") << value;
    EXPECT_EQ(file.domain, "") << value;
  }
  // Without a user name typed, no "/u:" goes.
  const auto file = connect::readConnectionFile(kHost);
  EXPECT_EQ(
      connect::fileSessionArgs(file, {"", "pw"}),
      (std::vector<std::string>{"/v:pc.example:3389", "/p:pw", "/title:远程电脑 - pc.example"}));
}

struct GatewayCase {
  const char* name;
  std::string lines;
  std::optional<std::string> arg;  // the gateway argument, if any
  std::vector<std::string> refused;
};

class GatewayKeys : public testing::TestWithParam<GatewayCase> {};

TEST_P(GatewayKeys, GiveTheGatewayArgument) {
  const auto file = connect::readConnectionFile(kHost + GetParam().lines);
  const auto args = connect::fileSessionArgs(file, kTyped);
  std::vector<std::string> expected = plainArgs();
  if (GetParam().arg) expected.push_back(*GetParam().arg);
  EXPECT_EQ(args, expected);
  EXPECT_EQ(file.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayKeys,
    testing::Values(GatewayCase{"Always",
                                "gatewayhostname:s:gw.example\ngatewayusagemethod:i:1\n"
                                "gatewaycredentialssource:i:4\ngatewayprofileusagemethod:i:1\n",
                                "/gateway:g:gw.example:443",
                                {}},
                    GatewayCase{"Detect",
                                "gatewayhostname:s:gw.example:8443\ngatewayusagemethod:i:2\n",
                                "/gateway:g:gw.example:8443,usage-method:detect",
                                {}},
                    GatewayCase{"NotUsed",
                                "gatewayhostname:s:gw.example\ngatewayusagemethod:i:4\n",
                                std::nullopt,
                                {}},
                    GatewayCase{"NoMethod", "gatewayhostname:s:gw.example\n", std::nullopt, {}},
                    GatewayCase{"UnusableHost",
                                "gatewayhostname:s:gw.example,u:x\ngatewayusagemethod:i:1\n",
                                std::nullopt,
                                {"无法使用的网关设置"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgramCase {
  const char* name;
  std::string lines;
  std::optional<std::string> arg;
  std::vector<std::string> refused;
};

class ProgramKeys : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramKeys, GiveTheRemoteProgramArgument) {
  const auto file = connect::readConnectionFile(kHost + GetParam().lines);
  std::vector<std::string> expected = plainArgs();
  if (GetParam().arg) expected.push_back(*GetParam().arg);
  EXPECT_EQ(connect::fileSessionArgs(file, kTyped), expected);
  EXPECT_EQ(file.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramKeys,
    testing::Values(
        ProgramCase{"Alias",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||calc\n",
                    "/app:program:||calc",
                    {}},
        ProgramCase{"NameAndCommandLine",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:C:\\Tools\\app.exe\n"
                    "remoteapplicationname:s:记账\nremoteapplicationcmdline:s:/open x\n",
                    "/app:program:C:\\Tools\\app.exe,name:记账,cmd:/open x",
                    {}},
        ProgramCase{"ModeOff",
                    "remoteapplicationmode:i:0\nremoteapplicationprogram:s:||calc\n",
                    std::nullopt,
                    {}},
        ProgramCase{"CommaWouldAddAnOption",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||calc,cmd:x\n",
                    std::nullopt,
                    {"无法使用的远程程序设置"}},
        ProgramCase{
            "NoProgram", "remoteapplicationmode:i:1\n", std::nullopt, {"无法使用的远程程序设置"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the dialog ----------------------------------------------------------------

TEST(LoginDialog, NamesTheComputerGatewayProgramRefusalsAndWhatIsShared) {
  const auto file = connect::readConnectionFile(
      "full address:s:[2001:db8::5]:3390\nusername:s:ana\ngatewayhostname:s:gw.example\n"
      "gatewayusagemethod:i:1\nremoteapplicationmode:i:1\nremoteapplicationprogram:s:||calc\n"
      "remoteapplicationname:s:计算器\ndrivestoredirect:s:*\nredirectprinters:i:1\n");
  const auto dialog = connect::loginDialogFor(file, true);
  EXPECT_EQ(dialog.title, "远程电脑");
  EXPECT_EQ(dialog.username, "ana");
  EXPECT_EQ(
      dialog.body,
      "这个连接文件不是从远程电脑服务的网站打开的。请确认你知道它从哪里来，再输入密码连接。\n\n"
      "远程电脑：[2001:db8::5]:3390\n"
      "网关：gw.example:443\n"
      "远程程序：计算器（||calc）\n\n"
      "文件还要求了下面这些，都不会提供：\n"
      "· 这台电脑的所有磁盘\n"
      "· 打印机\n\n"
      "与远程电脑共享的只有剪贴板和“下载”里的“远程电脑传文件”文件夹。");
}

TEST(LoginDialog, WithoutTransferFolderOrRequests) {
  const auto dialog = connect::loginDialogFor(connect::readConnectionFile(kHost), false);
  EXPECT_EQ(dialog.username, "");
  EXPECT_EQ(
      dialog.body,
      "这个连接文件不是从远程电脑服务的网站打开的。请确认你知道它从哪里来，再输入密码连接。\n\n"
      "远程电脑：pc.example:3389\n\n"
      "与远程电脑共享的只有剪贴板。");
}

TEST(Credentials, NeedAPasswordAndNoControlCharacters) {
  EXPECT_TRUE(connect::usableCredentials({"ana", "pw"}));
  EXPECT_TRUE(connect::usableCredentials({"", "密码 with spaces"}));
  EXPECT_FALSE(connect::usableCredentials({"ana", ""}));
  EXPECT_FALSE(connect::usableCredentials({"ana", "pw\n/drive:x,/"}));
  EXPECT_FALSE(connect::usableCredentials({"ana\n/drive:x,/", "pw"}));
  EXPECT_FALSE(connect::usableCredentials({"ana", std::string("p\0w", 3)}));
}

}  // namespace
}  // namespace kestrune
