// The connection-file reader: decoding, lines, the kept keys and their
// checks, and what reaches the client for hostile files.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text_measure.hpp"
#include "base/utf8.hpp"
#include "common/split.hpp"
#include "connect/connection_file.hpp"
#include "connect/file_session.hpp"
#include "connect/file_text.hpp"
#include "launch/fixed_args.hpp"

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
    testing::Values(
        DecodeCase{"Utf8", "a:s:远", "a:s:远"},
        DecodeCase{"Utf8WithMark",
                   "\xEF\xBB\xBF"
                   "full address:s:h",
                   "full address:s:h"},
        DecodeCase{"Utf16LeWithMark", utf16("a:s:b\r\n", false, true), "a:s:b\r\n"},
        DecodeCase{"Utf16BeWithMark", utf16("a:s:b", true, true), "a:s:b"},
        DecodeCase{"Utf16LeWithoutMark", utf16("a:s:b", false, false), "a:s:b"},
        DecodeCase{"Utf16BeWithoutMark", utf16("a:s:b", true, false), "a:s:b"},
        DecodeCase{"Utf16Chinese", std::string("\xFF\xFE\xDC\x8F", 4), "远"},
        DecodeCase{"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "😀"},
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
        DecodeCase{"Empty", "", ""},
        // Two NUL bytes show no byte order: the text stays 8-bit.
        DecodeCase{"TwoNulBytesAreNoUtf16", std::string("\0\0a:", 4), std::string("\0\0a:", 4)},
        DecodeCase{"Utf16HighSurrogateThenAnOddByte",
                   std::string("\xFF\xFE\x3D\xD8"
                               "a",
                               5),
                   "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A Chinese Windows program's file in its code page.
        DecodeCase{"Gb18030WhenNotUtf8", "username:s:\xD5\xC5\xC8\xFD\r\nx:s:\x81\x30\x81\x30",
                   "username:s:张三\r\nx:s:\xC2\x80"},
        DecodeCase{"NeitherUtf8NorGb18030", "a:s:\xD5\xC5\xFF",
                   "a:s:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lines, SplitAtCrLfLfAndALoneCr) {
  EXPECT_EQ(connect::textLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(connect::textLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(connect::textLines(""), std::vector<std::string>{});
  // A lone CR at the very end ends the last line and makes none.
  EXPECT_EQ(connect::textLines("a\rb\r"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(connect::textLines(std::string_view("a\r\0", 2)), std::vector<std::string>{"a"});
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

// The longest host name, and one character more.
const std::string kHost253 = std::string(249, 'a') + ".com";
const std::string kHost254 = "a" + kHost253;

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
                    AddressCase{"远程.example", std::nullopt}, AddressCase{"[::1]:", std::nullopt},
                    AddressCase{"fe80:::1", std::nullopt},
                    AddressCase{"[fe80:::1]:3390", std::nullopt},
                    AddressCase{kHost253.c_str(), Endpoint{kHost253, 3389}},
                    AddressCase{kHost254.c_str(), std::nullopt},
                    // Numeric hosts as the resolver reads them, in dotted decimal.
                    AddressCase{"0177.0.0.2", Endpoint{"127.0.0.2", 3389}},
                    AddressCase{"127.2", Endpoint{"127.0.0.2", 3389}},
                    AddressCase{"0x7f.0.0.2:3390", Endpoint{"127.0.0.2", 3390}},
                    AddressCase{"0X7F.0.0.2", Endpoint{"127.0.0.2", 3389}},
                    AddressCase{"2130706434", Endpoint{"127.0.0.2", 3389}},
                    AddressCase{"010.010.010.010", Endpoint{"8.8.8.8", 3389}},
                    AddressCase{"10.1.258", Endpoint{"10.1.1.2", 3389}},
                    AddressCase{"0", Endpoint{"0.0.0.0", 3389}},
                    AddressCase{"4294967295", Endpoint{"255.255.255.255", 3389}},
                    AddressCase{"192.168.1.20", Endpoint{"192.168.1.20", 3389}},
                    // Past what its parts can hold, or not octal after a 0:
                    // numbers the resolver may read its own way.
                    AddressCase{"4294967296", std::nullopt}, AddressCase{"256.1.1.1", std::nullopt},
                    AddressCase{"1.2.65536", std::nullopt}, AddressCase{"08.1.1.1", std::nullopt},
                    AddressCase{"0x", std::nullopt},
                    // Names, though they start with a digit.
                    AddressCase{"1e100.net", Endpoint{"1e100.net", 3389}},
                    AddressCase{"1.2.3.4.5", Endpoint{"1.2.3.4.5", 3389}},
                    AddressCase{"123.abc", Endpoint{"123.abc", 3389}}),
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
                    {}},
        HostileCase{"AuthenticationLevel3",
                    kHost + "authentication level:i:3\r\n",
                    plainArgs(),
                    {"不检查远程电脑的身份"}},
        HostileCase{
            "AuthenticationLevel1", kHost + "authentication level:i:1\r\n", plainArgs(), {}},
        HostileCase{"Password51Alone",
                    kHost + "password 51:b:01000000D08C9DDF\r\n",
                    plainArgs(),
                    {"保存在文件里的密码"}},
        HostileCase{"ClearPasswordAlone",
                    kHost + "ClearPassword:s:x\r\n",
                    plainArgs(),
                    {"保存在文件里的密码"}},
        HostileCase{"TwoLetterType",
                    "full address:ss:pc.example\r\n",
                    {},
                    {"无法识别的行（例如以“/”开头的命令）"}},
        HostileCase{
            "NoType", "full address::pc.example\r\n", {}, {"无法识别的行（例如以“/”开头的命令）"}},
        HostileCase{
            "BlankLinesAreNoUnknownLines", "\r\n  \t \r\n" + kHost + "\t\r\n", plainArgs(), {}},
        HostileCase{"AllDisksAndRedirectDrivesListedOnce",
                    kHost + "drivestoredirect:s:*\r\nredirectdrives:i:1\r\n",
                    plainArgs(),
                    {"这台电脑的所有磁盘"}},
        HostileCase{"RedirectDrivesAlone",
                    kHost + "redirectdrives:i:1\r\n",
                    plainArgs(),
                    {"这台电脑的磁盘"}},
        HostileCase{"ServerPortZero", kHost + "server port:i:0\r\n", {}, {}},
        HostileCase{"ServerPortNotANumber", kHost + "server port:i:x\r\n", {}, {}},
        HostileCase{"ServerPortWithALeadingZero", kHost + "server port:i:03390\r\n", {}, {}},
        HostileCase{"ServerPortWithSpacesAndSigns",
                    kHost + "server port:i: +3390 \r\n",
                    plainArgs("pc.example", "3390"),
                    {}},
        HostileCase{"EmptyAlternateAddressFallsBack",
                    kHost + "alternate full address:s: \t\r\n",
                    plainArgs(),
                    {}},
        HostileCase{"AddressWithSpacesAround",
                    "full address:s: \tpc.example:3390 \r\n",
                    plainArgs("pc.example", "3390"),
                    {}},
        HostileCase{"NumericHostInDottedDecimal",
                    "full address:s:0177.0.0.2\r\n",
                    plainArgs("127.0.0.2"),
                    {}},
        HostileCase{"NumericHostTooLarge", "full address:s:0x1ffffffff\r\n", {}, {}},
        HostileCase{"DelInTheAddress", "full address:s:pc.example\x7f\r\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files from the real world ----------------------------------------------

// UTF-16LE with its mark, as Windows and RD Web write connection files.
std::string windowsUtf16(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  base::forEachUtf8(utf8, [&out](char32_t c) {
    const auto unit = [&out](char32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  });
  return out;
}

struct RealFile {
  const char* name;
  std::string bytes;
  std::string computer;  // "HOST:PORT"
  std::string user;
  std::string domain;
  std::string gateway;  // "HOST:PORT", "+detect" when used only when needed; "" none
  std::string program;  // "PROGRAM|NAME|COMMAND"; "" none
  std::string loadBalance;
  std::vector<std::string> refused;
};

void PrintTo(const RealFile& row, std::ostream* out) {
  *out << row.name;
}

class RealWorldFile : public testing::TestWithParam<RealFile> {};

TEST_P(RealWorldFile, GivesWhatFreeRdpsOwnReaderTakes) {
  const RealFile& row = GetParam();
  const ConnectionFile file = connect::readConnectionFile(row.bytes);
  ASSERT_TRUE(file.computer);
  EXPECT_EQ(connect::addressText(*file.computer), row.computer);
  EXPECT_EQ(file.username, row.user);
  EXPECT_EQ(file.domain, row.domain);
  const std::string gateway = file.gateway ? connect::addressText(file.gateway->address) +
                                                 (file.gateway->detect ? "+detect" : "")
                                           : "";
  EXPECT_EQ(gateway, row.gateway);
  const std::string program =
      file.program ? file.program->program + "|" + file.program->name + "|" + file.program->command
                   : "";
  EXPECT_EQ(program, row.program);
  EXPECT_EQ(file.loadBalanceInfo, row.loadBalance);
  EXPECT_EQ(file.refused, row.refused);
}

// The Azure portal's file for a virtual machine: a space after the address.
const std::string kAzureVm =
    "full address:s:51.144.78.25:3389 \r\nprompt for credentials:i:1\r\n"
    "administrative session:i:1\r\n";

// An RD Web Access desktop of a collection, through a gateway.
const std::string kRdWebCollection =
    "redirectclipboard:i:1\r\nredirectprinters:i:1\r\nredirectcomports:i:1\r\n"
    "redirectsmartcards:i:1\r\ndevicestoredirect:s:*\r\ndrivestoredirect:s:*\r\n"
    "redirectdrives:i:1\r\nsession bpp:i:32\r\nprompt for credentials on client:i:1\r\n"
    "span monitors:i:1\r\nuse multimon:i:1\r\nserver port:i:3389\r\n"
    "allow font smoothing:i:1\r\npromptcredentialonce:i:0\r\nvideoplaybackmode:i:1\r\n"
    "audiocapturemode:i:1\r\ngatewayusagemethod:i:2\r\ngatewayprofileusagemethod:i:1\r\n"
    "gatewaycredentialssource:i:0\r\nfull address:s:rdcb01.corp.example\r\n"
    "alternate full address:s:rdcb01.corp.example\r\n"
    "gatewayhostname:s:rdgw.corp.example\r\nworkspace id:s:rdcb01.corp.example\r\n"
    "use redirection server name:i:1\r\n"
    "loadbalanceinfo:s:tsv://MS Terminal Services Plugin.1.Desktops\r\n"
    "use multimon:i:1\r\nalternate shell:s:\r\n"
    "signscope:s:Full Address,Alternate Full Address,Server Port,GatewayHostname\r\n"
    "signature:s:AQABAAEAAAAyCgAAMIIKLgYJKoZIhvcNAQcCoIIKHzCCChsCAQExDzANBglghkgBZQME\r\n";

// An RD Web Access RemoteApp: the alias stands as the shell too.
const std::string kRdWebRemoteApp =
    "redirectclipboard:i:1\r\nredirectprinters:i:1\r\nredirectcomports:i:0\r\n"
    "redirectsmartcards:i:0\r\ndevicestoredirect:s:\r\ndrivestoredirect:s:\r\n"
    "span monitors:i:1\r\nuse multimon:i:1\r\nremoteapplicationmode:i:1\r\n"
    "server port:i:3389\r\nallow font smoothing:i:1\r\npromptcredentialonce:i:1\r\n"
    "authentication level:i:2\r\ngatewayusagemethod:i:2\r\ngatewayprofileusagemethod:i:1\r\n"
    "gatewaycredentialssource:i:0\r\nfull address:s:rdcb01.corp.example\r\n"
    "alternate shell:s:||PowerShell_ISE\r\nremoteapplicationprogram:s:||PowerShell_ISE\r\n"
    "gatewayhostname:s:rdgw.corp.example\r\nremoteapplicationname:s:Windows PowerShell ISE \r\n"
    "remoteapplicationcmdline:s:\r\nworkspace id:s:rdcb01.corp.example\r\n"
    "use redirection server name:i:1\r\n"
    "loadbalanceinfo:s:tsv://MS Terminal Services Plugin.1.RemoteApps\r\n"
    "remoteapplicationfileextensions:s:.ps1,.psm1,.psd1\r\n";

// Saved by Windows' Remote Desktop Connection, with values ending in spaces.
const std::string kWindowsSaved =
    "screen mode id:i:2\r\nuse multimon:i:0\r\ndesktopwidth:i:1920\r\ndesktopheight:i:1080\r\n"
    "session bpp:i:32\r\nwinposstr:s:0,3,0,0,800,600\r\ncompression:i:1\r\n"
    "keyboardhook:i:2\r\naudiocapturemode:i:0\r\nvideoplaybackmode:i:1\r\n"
    "connection type:i:7\r\nnetworkautodetect:i:1\r\nbandwidthautodetect:i:1\r\n"
    "displayconnectionbar:i:1\r\nenableworkspacereconnect:i:0\r\ndisable wallpaper:i:0\r\n"
    "allow font smoothing:i:0\r\nallow desktop composition:i:0\r\n"
    "disable full window drag:i:1\r\ndisable menu anims:i:1\r\ndisable themes:i:0\r\n"
    "disable cursor setting:i:0\r\nbitmapcachepersistenable:i:1\r\n"
    "full address:s:pc01.corp.example\r\naudiomode:i:0\r\nredirectprinters:i:0\r\n"
    "redirectlocation:i:0\r\nredirectcomports:i:0\r\nredirectsmartcards:i:0\r\n"
    "redirectwebauthn:i:0\r\nredirectclipboard:i:1\r\nredirectposdevices:i:0\r\n"
    "autoreconnection enabled:i:1\r\nauthentication level:i:2\r\nprompt for credentials:i:0\r\n"
    "negotiate security layer:i:1\r\nremoteapplicationmode:i:0\r\nalternate shell:s:\r\n"
    "shell working directory:s:\r\ngatewayhostname:s:\r\ngatewayusagemethod:i:4\r\n"
    "gatewaycredentialssource:i:4\r\ngatewayprofileusagemethod:i:0\r\n"
    "promptcredentialonce:i:0\r\ngatewaybrokeringtype:i:0\r\n"
    "use redirection server name:i:0\r\nrdgiskdcproxy:i:0\r\nkdcproxyname:s:\r\n"
    "enablerdsaadauth:i:0\r\ndrivestoredirect:s:\r\nusername:s:CORP\\li.lei \r\n"
    "domain:s:CORP \r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RealWorldFile,
    testing::Values(
        RealFile{"AzureVm", kAzureVm, "51.144.78.25:3389", "", "", "", "", "", {}},
        RealFile{
            "AzureVmInUtf16", windowsUtf16(kAzureVm), "51.144.78.25:3389", "", "", "", "", "", {}},
        RealFile{"RdWebCollection",
                 windowsUtf16(kRdWebCollection),
                 "rdcb01.corp.example:3389",
                 "",
                 "",
                 "rdgw.corp.example:443+detect",
                 "",
                 "tsv://MS Terminal Services Plugin.1.Desktops",
                 {"这台电脑的所有磁盘", "接在这台电脑上的设备", "智能卡", "打印机", "串口和并口",
                  "麦克风"}},
        RealFile{"RdWebRemoteApp",
                 windowsUtf16(kRdWebRemoteApp),
                 "rdcb01.corp.example:3389",
                 "",
                 "",
                 "rdgw.corp.example:443+detect",
                 "||PowerShell_ISE|Windows PowerShell ISE|",
                 "tsv://MS Terminal Services Plugin.1.RemoteApps",
                 {"打印机"}},
        RealFile{"WindowsSaved",
                 windowsUtf16(kWindowsSaved),
                 "pc01.corp.example:3389",
                 "CORP\\li.lei",
                 "CORP",
                 "",
                 "",
                 "",
                 {}},
        // FreeRDP's own sample forms: LF ends, keys in any case, numbers
        // with blanks and a sign.
        RealFile{"FreeRdpSampleForms",
                 "Full Address:s:rdp.example.org\nServer Port:i: 3390\nUserName:s:user1\n"
                 "Domain:s:EXAMPLE\nGatewayHostname:s:gw.example.org:8443\n"
                 "GatewayUsageMethod:i:+1\nRemoteApplicationMode:i:1\n"
                 "RemoteApplicationProgram:s:||notepad\nRemoteApplicationName:s:Notepad\n"
                 "RemoteApplicationCmdLine:s:C:\\Users\\user1\\a.txt\n",
                 "rdp.example.org:3390",
                 "user1",
                 "EXAMPLE",
                 "gw.example.org:8443",
                 "||notepad|Notepad|C:\\Users\\user1\\a.txt",
                 "",
                 {}},
        RealFile{"Gb18030FromAChineseWindowsProgram",
                 "full address:s:pc.example\r\nusername:s:\xD5\xC5\xC8\xFD\r\n"
                 "remoteapplicationmode:i:1\r\nremoteapplicationprogram:s:||bb\r\n"
                 "remoteapplicationname:s:\xB1\xA8\xB1\xED\r\n",
                 "pc.example:3389",
                 "张三",
                 "",
                 "",
                 "||bb|报表|",
                 "",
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

// Each kept text value at its limit and one unit past it, with what is
// listed when it is refused.
struct LimitCase {
  const char* key;
  std::size_t units;
  std::string refusal;
};

TEST(KeptKeys, EveryTextValueIsKeptUpToItsLimitAndRefusedPastIt) {
  const std::string app = "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n";
  const LimitCase rows[] = {
      {"username", 256, "无法使用的用户名设置"},
      {"domain", 255, "无法使用的域设置"},
      {"loadbalanceinfo", 512, "无法使用的负载均衡设置"},
      {"remoteapplicationname", 260, "无法使用的远程程序设置"},
      {"remoteapplicationcmdline", 260, "无法使用的远程程序设置"},
  };
  for (const LimitCase& row : rows) {
    for (const std::size_t units : {row.units, row.units + 1}) {
      // Half of them two-unit characters: the limit counts UTF-16 units.
      std::string value(units % 2, 'a');
      for (std::size_t i = 0; i < units / 2; ++i) value += "😀";
      const auto file = connect::readConnectionFile(kHost + app + row.key + ":s:" + value + "\n");
      const bool kept = units == row.units;
      EXPECT_EQ(file.refused,
                kept ? std::vector<std::string>{} : std::vector<std::string>{row.refusal})
          << row.key << " " << units;
      const std::string got = std::string(row.key) == "username"          ? file.username
                              : std::string(row.key) == "domain"          ? file.domain
                              : std::string(row.key) == "loadbalanceinfo" ? file.loadBalanceInfo
                              : !file.program                             ? std::string()
                              : std::string(row.key) == "remoteapplicationname"
                                  ? file.program->name
                                  : file.program->command;
      EXPECT_EQ(got, kept ? value : "") << row.key << " " << units;
    }
  }
  // The program itself, and the host (in bytes).
  for (const std::size_t units : {std::size_t{260}, std::size_t{261}}) {
    const auto file = connect::readConnectionFile(
        kHost + "remoteapplicationmode:i:1\nremoteapplicationprogram:s:" + std::string(units, 'p'));
    EXPECT_EQ(file.program.has_value(), units == 260) << units;
  }
}

// What a value may not hold, whichever kept key it stands in: controls
// (DEL and C1 too), line ends, format characters that hide or reorder text,
// and bytes that could not be decoded. Each is refused and listed.
TEST(KeptKeys, HiddenCharactersAreRefusedAndListed) {
  const std::string values[] = {
      "ana\x7f",
      "ana\xC2\x9B",
      "a\xE2\x80\xAEnimda\\PROC",  // U+202E
      "ad\xE2\x80\x8Bmin",
      "ad\xE2\x81\xA0min",
      "admin\xEF\xBB\xBF",  // U+200B, U+2060, BOM
      "admin\xF3\xA0\x81\x81",
      "admin\xE2\x81\xA6",
      "a\xCD\x8F",  // tag, U+2066, U+034F
      "a\xEF\xBF\xBD",
      "a\xE2\x80\xA8"
      "b",
      "a\xC2\xAD"
      "b",  // U+FFFD, U+2028, soft hyphen
  };
  for (const std::string& value : values) {
    const auto file = connect::readConnectionFile(
        kHost + "username:s:" + value + "\ndomain:s:" + value + "\nloadbalanceinfo:s:" + value +
        "\nremoteapplicationmode:i:1\nremoteapplicationprogram:s:||a\nremoteapplicationname:s:" +
        value + "\n");
    EXPECT_EQ(file.username, "") << value;
    EXPECT_EQ(file.domain, "") << value;
    EXPECT_EQ(file.loadBalanceInfo, "") << value;
    EXPECT_FALSE(file.program) << value;
    EXPECT_EQ(file.refused,
              (std::vector<std::string>{"无法使用的远程程序设置", "无法使用的用户名设置",
                                        "无法使用的域设置", "无法使用的负载均衡设置"}))
        << value;
  }
  // Spaces of every kind are text, not hidden: kept, trimmed of blanks.
  const auto file = connect::readConnectionFile(kHost + "username:s: \tli\xE3\x80\x80lei \t\n");
  EXPECT_EQ(file.username, "li\xE3\x80\x80lei");
}

// A file that is neither UTF-8 nor GB18030: the values its bad bytes stand
// in are refused and listed, the others kept.
TEST(KeptKeys, UndecodableBytesNeverReachTheDialogOrTheClient) {
  const auto file = connect::readConnectionFile(
      "full address:s:pc.example\r\nusername:s:J\xF6rg\xFF\r\ndomain:s:CORP\r\n");
  EXPECT_EQ(file.username, "");
  EXPECT_EQ(file.domain, "CORP");
  EXPECT_EQ(file.refused, std::vector<std::string>{"无法使用的用户名设置"});
  EXPECT_EQ(connect::loginDialogFor(file, "a.rdp", false).body.find("\xEF\xBF\xBD"),
            std::string::npos);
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
                                {"无法使用的网关设置"}},
                    // FreeRDP 3 takes the port after the last colon and keeps
                    // brackets in the name.
                    GatewayCase{"Ipv6",
                                "gatewayhostname:s:[2001:db8::1]\ngatewayusagemethod:i:1\n",
                                "/gateway:g:2001:db8::1:443",
                                {}},
                    GatewayCase{"NumericHost",
                                "gatewayhostname:s:0x7f.1:8443\ngatewayusagemethod:i:1\n",
                                "/gateway:g:127.0.0.1:8443",
                                {}},
                    GatewayCase{"MethodWithBlanks",
                                "gatewayhostname:s:gw.example \ngatewayusagemethod:i: 2\n",
                                "/gateway:g:gw.example:443,usage-method:detect",
                                {}}),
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
            "NoProgram", "remoteapplicationmode:i:1\n", std::nullopt, {"无法使用的远程程序设置"}},
        // FreeRDP 3's comma list: an apostrophe inside double quotes, a
        // double quote inside single ones, around the whole list.
        ProgramCase{"ApostropheQuotesTheList",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||winword\n"
                    "remoteapplicationname:s:Bob's Word\n",
                    "/app:\"program:||winword,name:Bob's Word\"",
                    {}},
        ProgramCase{"DoubleQuoteQuotesTheList",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n"
                    "remoteapplicationcmdline:s:/open \"C:\\a b.txt\"\n",
                    "/app:'program:||app,cmd:/open \"C:\\a b.txt\"'",
                    {}},
        ProgramCase{"BothQuotesCannotBeCarried",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n"
                    "remoteapplicationname:s:Bob's\nremoteapplicationcmdline:s:\"x\"\n",
                    std::nullopt,
                    {"无法使用的远程程序设置"}},
        ProgramCase{"CommaInTheCommandLine",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n"
                    "remoteapplicationcmdline:s:a,name:x\n",
                    std::nullopt,
                    {"无法使用的远程程序设置"}},
        ProgramCase{"CommaInTheName",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n"
                    "remoteapplicationname:s:a,cmd:/x\n",
                    std::nullopt,
                    {"无法使用的远程程序设置"}},
        ProgramCase{"TrailingBackslash",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||app\n"
                    "remoteapplicationname:s:Tools\\\n",
                    std::nullopt,
                    {"无法使用的远程程序设置"}},
        ProgramCase{"TwoTrailingBackslashes",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:C:\\Apps\\\\\n",
                    "/app:program:C:\\Apps\\\\",
                    {}},
        ProgramCase{"ValuesTrimmed",
                    "remoteapplicationmode:i: 1\nremoteapplicationprogram:s: ||calc \n"
                    "remoteapplicationname:s:\tCalc \n",
                    "/app:program:||calc,name:Calc",
                    {}},
        // RD Web names the alias as the shell too: started as the remote
        // program, it is no refusal; another shell is.
        ProgramCase{"ShellThatIsTheProgram",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||PowerShell_ISE\n"
                    "alternate shell:s:||PowerShell_ISE\n",
                    "/app:program:||PowerShell_ISE",
                    {}},
        ProgramCase{"ShellThatIsAnother",
                    "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||PowerShell_ISE\n"
                    "alternate shell:s:||cmd\n",
                    "/app:program:||PowerShell_ISE",
                    {"登录后自动运行的程序"}},
        ProgramCase{"ShellWithoutTheProgram",
                    "remoteapplicationmode:i:0\nremoteapplicationprogram:s:||PowerShell_ISE\n"
                    "alternate shell:s:||PowerShell_ISE\n",
                    std::nullopt,
                    {"登录后自动运行的程序"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the dialog ----------------------------------------------------------------

const std::string kIntro =
    "这个连接文件不是从远程电脑服务的网站打开的。请确认你知道它从哪里来，再输入密码连接。\n\n";

TEST(LoginDialog, NamesTheFileComputerDomainGatewayProgramRefusalsAndWhatIsShared) {
  const auto file = connect::readConnectionFile(
      "full address:s:[2001:db8::5]:3390\nusername:s:ana\ndomain:s:CORP\n"
      "gatewayhostname:s:gw.example\n"
      "gatewayusagemethod:i:1\nremoteapplicationmode:i:1\nremoteapplicationprogram:s:||calc\n"
      "remoteapplicationname:s:计算器\nremoteapplicationcmdline:s:/c powershell -w hidden\n"
      "drivestoredirect:s:*\nredirectprinters:i:1\n");
  const auto dialog = connect::loginDialogFor(file, "/home/ana/下载/office.rdp", true);
  EXPECT_EQ(dialog.title, "远程电脑");
  EXPECT_EQ(dialog.username, "ana");
  EXPECT_EQ(dialog.body, kIntro +
                             "文件：office.rdp\n"
                             "远程电脑：[2001:db8::5]:3390\n"
                             "域：CORP\n"
                             "网关：gw.example:443\n"
                             "远程程序：计算器\n"
                             "程序路径：||calc\n"
                             "命令行：/c powershell -w hidden\n\n"
                             "文件还要求了下面这些，都不会提供：\n"
                             "· 这台电脑的所有磁盘\n"
                             "· 打印机\n\n"
                             "与远程电脑共享的只有剪贴板和“下载”里的“远程电脑传文件”文件夹。");
}

TEST(LoginDialog, WithoutTransferFolderOrRequests) {
  const auto dialog = connect::loginDialogFor(connect::readConnectionFile(kHost), "pc.rdp", false);
  EXPECT_EQ(dialog.username, "");
  EXPECT_EQ(dialog.body, kIntro +
                             "文件：pc.rdp\n"
                             "远程电脑：pc.example:3389\n\n"
                             "与远程电脑共享的只有剪贴板。");
}

// What a file may turn off of what is shared, and what it cannot turn on.
struct SharingCase {
  const char* name;
  std::string lines;
  bool transfer;                     // the transfer folder can be shared
  std::vector<std::string> dropped;  // of the fixed arguments
  std::string sharedText;            // the dialog's last paragraph
};

void PrintTo(const SharingCase& row, std::ostream* out) {
  *out << row.name;
}

class FileSharing : public testing::TestWithParam<SharingCase> {};

TEST_P(FileSharing, ShareOnlyWhatTheFileLeavesOnAndTheDialogSaysSo) {
  const auto file = connect::readConnectionFile(kHost + GetParam().lines);
  const std::optional<std::string> folder =
      GetParam().transfer ? std::optional<std::string>("/home/ana/Downloads/远程电脑传文件")
                          : std::nullopt;
  const auto fixed = launch::fixedArgsFor(800, folder);
  std::vector<std::string> expected;
  for (const auto& arg : fixed) {
    if (std::find(GetParam().dropped.begin(), GetParam().dropped.end(), arg) ==
        GetParam().dropped.end()) {
      expected.push_back(arg);
    }
  }
  EXPECT_EQ(launch::withSharing(fixed, file.sharing), expected);
  const std::string body = connect::loginDialogFor(file, "a.rdp", GetParam().transfer).body;
  EXPECT_TRUE(body.ends_with(GetParam().sharedText)) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileSharing,
    testing::Values(
        SharingCase{"AsFixed",
                    "redirectclipboard:i:1\naudiomode:i:0\n",
                    true,
                    {},
                    "\n\n与远程电脑共享的只有剪贴板和“下载”里的“远程电脑传文件”文件夹。"},
        SharingCase{"NoClipboard",
                    "redirectclipboard:i:0\n",
                    true,
                    {"/clipboard"},
                    "\n\n与远程电脑共享的只有“下载”里的“远程电脑传文件”文件夹。"},
        SharingCase{"NoClipboardNoFolder",
                    "redirectclipboard:i: 0 \n",
                    false,
                    {"/clipboard"},
                    "\n\n不与远程电脑共享剪贴板，也不共享文件夹。"},
        SharingCase{"NoSound",
                    "audiomode:i:2\n",
                    false,
                    {"/sound"},
                    "\n\n与远程电脑共享的只有剪贴板。\n远程电脑的声音不在这台电脑上播放。"},
        SharingCase{"SoundLeftAtTheRemoteComputer",
                    "audiomode:i:1\n",
                    false,
                    {"/sound"},
                    "\n\n与远程电脑共享的只有剪贴板。\n远程电脑的声音不在这台电脑上播放。"},
        SharingCase{
            "Neither",
            "redirectclipboard:i:0\naudiomode:i:2\n",
            false,
            {"/clipboard", "/sound"},
            "\n\n不与远程电脑共享剪贴板，也不共享文件夹。\n远程电脑的声音不在这台电脑上播放。"},
        // Asking for more changes nothing.
        SharingCase{"AskingForMore",
                    "redirectclipboard:i:5\naudiomode:i:7\nredirectdrives:i:0\n",
                    false,
                    {},
                    "\n\n与远程电脑共享的只有剪贴板。"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the dialog shows of deceptive values ----------------------------------

// The dialog's lines after the first paragraph.
std::vector<std::string> valueLines(const std::string& body) {
  const auto rest = std::string_view(body).substr(body.find("\n\n") + 2);
  std::vector<std::string> lines;
  for (const std::string_view line : common::splitAll(rest, '\n')) lines.emplace_back(line);
  return lines;
}

struct ShownCase {
  const char* name;
  std::string lines;               // after the computer's
  std::string path;                // the opened file's
  std::vector<std::string> shown;  // the lines after the first paragraph, up to the last
};

void PrintTo(const ShownCase& row, std::ostream* out) {
  *out << row.name;
}

class ShownValues : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownValues, EachValueIsOneLineOfItsOwnAndNothingElse) {
  const auto file = connect::readConnectionFile(GetParam().lines);
  const std::string body = connect::loginDialogFor(file, GetParam().path, false).body;
  std::vector<std::string> lines = valueLines(body);
  // Without the paragraph of what is shared.
  lines.resize(std::find(lines.rbegin(), lines.rend(), "").base() - lines.begin() - 1);
  EXPECT_EQ(lines, GetParam().shown) << body;
  for (const auto& line : lines) {
    EXPECT_LE(base::utf16Length(line), 10 + connect::kShownUnits) << line;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
    EXPECT_EQ(line.find("\xE3\x80\x80"), std::string::npos) << line;
  }
  // The computer is named on exactly one line, and first after the file.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("远程电脑："); }),
            1);
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

const std::string kIdeographicSpaces = repeated("\xE3\x80\x80", 42);
const std::string kErp = "full address:s:erp.corp.example:3389\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ShownValues,
    testing::Values(
        ShownCase{"IdeographicSpacesCannotMakeALine",
                  kErp +
                      "remoteapplicationmode:i:1\nremoteapplicationprogram:s:||bb\n"
                      "remoteapplicationname:s:报表" +
                      kIdeographicSpaces + "远程电脑：evil.example:3389\n",
                  "a.rdp",
                  {"文件：a.rdp", "远程电脑：erp.corp.example:3389",
                   "远程程序：报表 远程电脑：evil.example:3389", "程序路径：||bb"}},
        ShownCase{"RightToLeftOverrideRefused",
                  kErp + "username:s:\xE2\x80\xAEnimda\\PROC\ndomain:s:CORP\n",
                  "a.rdp",
                  {"文件：a.rdp", "远程电脑：erp.corp.example:3389", "域：CORP", "",
                   "文件还要求了下面这些，都不会提供：", "· 无法使用的用户名设置"}},
        ShownCase{"ZeroWidthInTheDomainRefused",
                  kErp + "domain:s:CO\xE2\x80\x8BRP\n",
                  "a.rdp",
                  {"文件：a.rdp", "远程电脑：erp.corp.example:3389", "",
                   "文件还要求了下面这些，都不会提供：", "· 无法使用的域设置"}},
        ShownCase{"LongestHostCutInTheMiddleWithItsPort",
                  "full address:s:" + kHost253 + ":3390\n",
                  "a.rdp",
                  {"文件：a.rdp",
                   "远程电脑：" + std::string(32, 'a') + "…" + std::string(27, 'a') + ".com:3390"}},
        ShownCase{"LongNamesCut",
                  kErp + "remoteapplicationmode:i:1\nremoteapplicationprogram:s:" +
                      repeated("p", 260) + "\nremoteapplicationname:s:" + repeated("名", 260) +
                      "\nremoteapplicationcmdline:s:" + repeated("c ", 130) + "\n",
                  "/home/ana/" + repeated("文件", 100) + ".rdp",
                  {"文件：" + repeated("文件", 16) + "…件" + repeated("文件", 13) + ".rdp",
                   "远程电脑：erp.corp.example:3389",
                   "远程程序：" + repeated("名", 32) + "…" + repeated("名", 31),
                   "程序路径：" + repeated("p", 32) + "…" + repeated("p", 31),
                   "命令行：" + repeated("c ", 16) + "…c" + repeated(" c", 15)}},
        ShownCase{"NumericHostAsTheClientReadsIt",
                  "full address:s:0177.0.0.2\n",
                  "a.rdp",
                  {"文件：a.rdp", "远程电脑：127.0.0.2:3389"}},
        ShownCase{"DottedOctal",
                  "full address:s:010.010.010.010:3390\n",
                  "a.rdp",
                  {"文件：a.rdp", "远程电脑：8.8.8.8:3390"}},
        ShownCase{"FileNameWithHiddenCharactersAndALineEnd",
                  kErp,
                  "/tmp/x/a\xE2\x80\xAE"
                  "fdp.exe\n远程电脑：evil.example   .rdp",
                  {"文件：a\xEF\xBF\xBD"
                   "fdp.exe\xEF\xBF\xBD远程电脑：evil.example .rdp",
                   "远程电脑：erp.corp.example:3389"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownValues, TheWindowTitleNamesTheHostAsTheClientReadsIt) {
  const auto file = connect::readConnectionFile("full address:s:2130706434\n");
  EXPECT_EQ(connect::fileSessionArgs(file, kTyped),
            (std::vector<std::string>{"/v:127.0.0.2:3389", "/u:ana", "/p:typed secret",
                                      "/title:远程电脑 - 127.0.0.2"}));
}

TEST(LoadBalanceInfo, ReachesTheClientAsItsLoadBalanceOption) {
  const auto file = connect::readConnectionFile(
      kHost + "loadbalanceinfo:s: tsv://MS Terminal Services Plugin.1.Desktops \r\n");
  auto expected = plainArgs();
  expected.push_back("/load-balance-info:tsv://MS Terminal Services Plugin.1.Desktops");
  EXPECT_EQ(connect::fileSessionArgs(file, kTyped), expected);
}

TEST(Credentials, NeedAPasswordAndNoControlCharacters) {
  EXPECT_TRUE(connect::usableCredentials({"ana", "pw"}));
  EXPECT_TRUE(connect::usableCredentials({"CORP\\ana", "密码 with spaces"}));
  EXPECT_FALSE(connect::usableCredentials({"", "pw"}));
  EXPECT_FALSE(connect::usableCredentials({"ana", ""}));
  EXPECT_FALSE(connect::usableCredentials({"ana", "pw\n/drive:x,/"}));
  EXPECT_FALSE(connect::usableCredentials({"ana\n/drive:x,/", "pw"}));
  EXPECT_FALSE(connect::usableCredentials({"ana", std::string("p\0w", 3)}));
  // The limits, in UTF-16 units: 512 for the password, 256 for the user name.
  EXPECT_TRUE(connect::usableCredentials({"ana", std::string(512, 'p')}));
  EXPECT_FALSE(connect::usableCredentials({"ana", std::string(513, 'p')}));
  EXPECT_FALSE(connect::usableCredentials({"ana", repeated("😀", 256) + "p"}));
  EXPECT_TRUE(connect::usableCredentials({std::string(256, 'u'), "pw"}));
  EXPECT_FALSE(connect::usableCredentials({std::string(257, 'u'), "pw"}));
}

}  // namespace
}  // namespace kestrune
