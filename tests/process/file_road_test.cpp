// Opening a connection file, through the built launcher to the client start:
// the copy, the sign-in dialog, the hand-over built from the file's computer
// and the typed answer, what a hostile file gets, the transfer drive, the
// client's environment and settings file, and a client that cannot be
// started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "answered_file.hpp"
#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline const std::string kNoComputerAlert = "这个连接文件里没有可以连接的远程电脑地址，无法连接。";

// The session arguments, the fixed ones on the test screen and, with a
// transfer folder, the drive argument.
std::vector<std::string> expectedArgs(const std::optional<fs::path>& transfer,
                                      const std::vector<std::string>& session = sessionArgsFor()) {
  std::vector<std::string> args = session;
  const auto fixed = fixedOnTestScreen();
  args.insert(args.end(), fixed.begin(), fixed.end());
  if (transfer) args.push_back(expected::driveArg(transfer->string()));
  return args;
}

fs::path transferIn(const fs::path& downloads) {
  return downloads / expected::kTransferFolderName;
}

// Tests that answer the sign-in dialog need a display of their own.
class WithDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  }
};

template <typename T>
class WithDisplayP : public WithDisplay, public testing::WithParamInterface<T> {};

// Runs the launcher on `args` with the dialog answered and answers what the
// client saw; fails the test when the client did not start.
ClientRecord openAndRecord(const Bundle& bundle, const std::vector<std::string>& args,
                           RunOptions options = {}) {
  const AnsweringDesk desk(bundle);
  EXPECT_TRUE(desk.ready()) << "Xvfb did not start";
  for (const auto& [name, value] : desk.env()) options.extra.emplace(name, value);
  const Outcome run = bundle.runWith(args, options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto record = bundle.clientRecord();
  if (!record) {
    ADD_FAILURE() << "the client did not start";
    return {};
  }
  return *record;
}

// A file that names a computer, in the bundle's work folder.
fs::path officeFile(const Bundle& bundle) {
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, computerFile());
  return opened;
}

// ---- the start and the hand-over -----------------------------------------

TEST_F(WithDisplay, ClientGetsTheComputerAndTheAnswerThroughThePipe) {
  Bundle bundle;
  const fs::path opened = officeFile(bundle);

  const ClientRecord record = openAndRecord(bundle, {opened.string()});

  const fs::path copy = bundle.supportFolder() / "last.rdp";
  EXPECT_EQ(readFile(copy), computerFile());
  EXPECT_EQ(readFile(opened), computerFile());
  // The argument vector: the client's own path and the descriptor, nothing
  // else; the descriptor is the one the hand-over came from.
  ASSERT_EQ(record.argv.size(), 2u);
  EXPECT_EQ(record.argv[0], bundle.client().string());
  ASSERT_TRUE(record.argv[1].starts_with("/args-from:fd:")) << record.argv[1];
  const std::string number = record.argv[1].substr(std::string("/args-from:fd:").size());
  ASSERT_FALSE(number.empty());
  ASSERT_TRUE(allDigits(number)) << number;
  // The data ended without the client waiting for a writer.
  EXPECT_TRUE(record.ended);

  std::string text;
  for (const auto& arg : expectedArgs(transferIn(bundle.downloads()))) text += arg + "\n";
  EXPECT_EQ(record.handover, text);

  // The typed password is in the hand-over only: not in the client's
  // environment, and never on disk in the support folder.
  for (const auto& [name, value] : record.env) {
    // The stand-in alert program's own answer is the test's, not the launcher's.
    if (name == "KESTRUNE_STANDIN_LOGIN") continue;
    EXPECT_EQ(value.find(kTypedPassword), std::string::npos) << name;
  }
  for (const auto& entry : fs::recursive_directory_iterator(bundle.home())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(readFile(entry.path()).find(kTypedPassword), std::string::npos) << entry.path();
    }
  }

  // Only standard input, output and error and the read end reach the client.
  EXPECT_EQ(heldDescriptors(record), allowedDescriptors(record));
}

// The name and extension of the opened file are not looked at.
class AnyFile : public WithDisplayP<const char*> {};

TEST_P(AnyFile, IsCopiedToLastRdpAndItsComputerHandedOver) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / GetParam();
  const std::string content = computerFile() + "remark:s:content of " + GetParam() + "\n\x01\xff";
  writeFile(opened, content);
  const ClientRecord record = openAndRecord(bundle, {opened.string()});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), content);
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(transferIn(bundle.downloads())));
}

INSTANTIATE_TEST_SUITE_P(Names, AnyFile,
                         testing::Values("office.rdp", "NOEXTENSION", "远程 电脑.txt", ".hidden",
                                         "report.RDP.pdf"));

// What the launcher's run shows and leaves when nothing may start.
void expectNoComputerAlert(const Bundle& bundle, const Outcome& run) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kNoComputerAlert));
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_FALSE(bundle.loginShown()) << "a dialog was shown for a file without a computer";
}

// A file that cannot be read: the old copy is gone, no copy is made, and the
// run ends in the alert that the file names no computer (a file over the
// reader's limit leaves the old copy: hostile_files_test).
class UnreadableFile : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableFile, EndsInTheNoComputerAlert) {
  Bundle bundle;
  writeFile(bundle.supportFolder() / "last.rdp", "the connection opened before\n");
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  if (std::string(GetParam()) == "folder") fs::create_directories(opened);
  expectNoComputerAlert(bundle, bundle.run({opened.string()}));
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableFile, testing::Values("missing", "folder"));

// A file address that names no local path is a file that cannot be read.
class FileUriWithoutAPath : public testing::TestWithParam<const char*> {};

TEST_P(FileUriWithoutAPath, EndsInTheNoComputerAlert) {
  Bundle bundle;
  writeFile(bundle.supportFolder() / "last.rdp", "the connection opened before\n");
  writeFile(bundle.root() / "work" / "a", computerFile());
  const std::string uri = std::string("file://") + GetParam();
  expectNoComputerAlert(bundle, bundle.run({uri}));
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileUriWithoutAPath,
                         testing::Values("", "/tmp/a%2Fb.rdp", "/tmp/%zz.rdp", "/tmp/%zz.rdp#part"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(WithDisplay, OpeningTheCopyItselfNeitherRemovesNorCopiesIt) {
  Bundle bundle;
  const fs::path copy = bundle.supportFolder() / "last.rdp";
  writeFile(copy, computerFile());
  struct stat before {};
  ASSERT_EQ(stat(copy.c_str(), &before), 0);
  const ClientRecord record = openAndRecord(bundle, {copy.string()});
  struct stat after {};
  ASSERT_EQ(stat(copy.c_str(), &after), 0);
  // A remove and a fresh copy would give the path another inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(copy), computerFile());
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(transferIn(bundle.downloads())));
}

// The file a file address names, with or without a query or a fragment
// after its path (neither is part of the path, on every GLib).
using FileUriOfALocalFile = WithDisplayP<const char*>;

TEST_P(FileUriOfALocalFile, NamesTheFile) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "my work" / "远程.rdp";
  writeFile(opened, computerFile("from-uri.example"));
  const std::string uri =
      "file://" + (bundle.root() / "my%20work" / "%E8%BF%9C%E7%A8%8B.rdp").string() + GetParam();
  const ClientRecord record = openAndRecord(bundle, {uri});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile("from-uri.example"));
  EXPECT_EQ(handoverArgs(record.handover).front(), "/v:from-uri.example:3389");
}

INSTANTIATE_TEST_SUITE_P(Suffixes, FileUriOfALocalFile,
                         testing::Values("", "#part", "?part", "?a=b#c", "#"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(WithDisplay, ARelativePathIsTakenFromTheWorkingFolder) {
  Bundle bundle;
  writeFile(bundle.root() / "work" / "sub" / "relative.rdp", computerFile("relative.example"));
  RunOptions options;
  options.cwd = bundle.root() / "work";
  const ClientRecord record = openAndRecord(bundle, {"sub/relative.rdp"}, options);
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile("relative.example"));
  EXPECT_EQ(handoverArgs(record.handover).front(), "/v:relative.example:3389");
}

// Only the first item of the open event is handled.
TEST_F(WithDisplay, AFileThenALinkOpensOnlyTheFile) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile("first.example"));
  const ClientRecord record = openAndRecord(bundle, {opened.string(), "kestrune://connect?t=bad"});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile("first.example"));
  EXPECT_EQ(handoverArgs(record.handover).front(), "/v:first.example:3389");
}

TEST(FileRoad, ALinkThenAFileHandlesOnlyTheLink) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile());
  const Outcome run = bundle.run({"kestrune://connect?t=bad", opened.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kLinkAlert));
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
}

// ---- the sign-in dialog ----------------------------------------------------

const std::string kDialogHead =
    "这个连接文件不是从远程电脑服务的网站打开的。请确认你知道它从哪里来，再输入密码连接。\n\n";

// Without a display the dialog's text goes to standard error and nothing
// starts; nothing is written for the client either.
TEST(FileRoadDialog, WithoutADisplayItsTextGoesToStandardErrorAndNothingStarts) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile() + "drivestoredirect:s:*\r\n");
  const Outcome run = bundle.run({opened.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "远程电脑\n" + kDialogHead +
                         "文件：office.rdp\n"
                         "远程电脑：host.example:3389\n\n"
                         "文件还要求了下面这些，都不会提供：\n· 这台电脑的所有磁盘\n\n"
                         "与远程电脑共享的只有剪贴板和“下载”里的“远程电脑传文件”文件夹。\n");
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_FALSE(fs::exists(bundle.settingsFile()));
}

// What the user answers: declining starts nothing and ends with 0; an answer
// that cannot stand in an argument starts nothing; a changed user name goes.
struct AnswerCase {
  const char* name;
  std::string answer;
  int status;
  std::optional<std::vector<std::string>> session;  // nothing: no client
};

void PrintTo(const AnswerCase& row, std::ostream* out) {
  *out << row.name;
}

class UserAnswer : public WithDisplayP<AnswerCase> {};

TEST_P(UserAnswer, DecidesWhatStarts) {
  Bundle bundle;
  const fs::path opened = officeFile(bundle);
  const AnsweringDesk desk(bundle);
  ASSERT_TRUE(desk.ready());
  const Outcome run = bundle.run({opened.string()}, desk.env(GetParam().answer));
  EXPECT_EQ(run.exitStatus, GetParam().status) << run.err;
  EXPECT_EQ(run.err, "");
  const auto shown = bundle.loginShown();
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)["title"], "远程电脑");
  EXPECT_EQ((*shown)["username"], kTypedUser);
  EXPECT_TRUE((*shown)["body"].get<std::string>().starts_with(
      kDialogHead + "文件：" + opened.filename().string() + "\n远程电脑：host.example:3389"));
  const auto record = bundle.clientRecord();
  ASSERT_EQ(record.has_value(), GetParam().session.has_value());
  if (record) {
    EXPECT_EQ(handoverArgs(record->handover),
              expectedArgs(transferIn(bundle.downloads()), *GetParam().session));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserAnswer,
    testing::Values(AnswerCase{"Declined", "decline", 0, std::nullopt},
                    AnswerCase{"EmptyPassword", "ana\n", 0, std::nullopt},
                    AnswerCase{"NewlineInThePassword", "ana\npw\n/drive:all,/", 0, std::nullopt},
                    AnswerCase{"UserNameChanged", "CORP\\li.lei\npw", 0,
                               std::vector<std::string>{"/v:host.example:3389", "/u:CORP\\li.lei",
                                                        "/p:pw", "/title:远程电脑 - host.example"}},
                    // The dialog takes no empty user name, nor does the launcher.
                    AnswerCase{"UserNameEmptied", "\npw", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A sign-in dialog that dies, or fails after writing an answer, is no answer:
// the start alert, status 1, and no client.
class FailingDialog : public WithDisplayP<const char*> {};

TEST_P(FailingDialog, ShowsTheStartAlert) {
  Bundle bundle;
  const fs::path opened = officeFile(bundle);
  const AnsweringDesk desk(bundle);
  ASSERT_TRUE(desk.ready());
  const Outcome run = bundle.run({opened.string()}, desk.env(GetParam()));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kStartAlert));
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailingDialog, testing::Values("crash", "fail:ana\npw"),
                         [](const auto& info) {
                           return info.index == 0 ? "Crashed" : "FailedAfterAnAnswer";
                         });

// ---- hostile files through the launcher ---------------------------------------

struct HostileRun {
  const char* name;
  std::string file;
};

void PrintTo(const HostileRun& row, std::ostream* out) {
  *out << row.name;
}

class HostileFileRun : public WithDisplayP<HostileRun> {};

// Whatever else the file holds, the client gets the computer, the typed
// answer and the fixed arguments: no line of the file, no path to it.
TEST_P(HostileFileRun, GivesTheClientOnlyTheComputerAndTheAnswer) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / "attachment.rdp";
  writeFile(opened, GetParam().file);
  const ClientRecord record = openAndRecord(bundle, {opened.string()});
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(transferIn(bundle.downloads())));
  EXPECT_EQ(record.firstFile, std::nullopt) << "the client was given a file";
}

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFileRun,
    testing::Values(
        HostileRun{"CommandLineLines", computerFile() +
                                           "/rdp2tcp:/bin/sh -c \"id > /tmp/kestrune-owned\"\r\n"
                                           "/drive:root,/\r\n+home-drive\r\n/p:fromfile\r\n"},
        HostileRun{"EveryRedirection", computerFile() +
                                           "drivestoredirect:s:*\r\nredirectdrives:i:1\r\n"
                                           "devicestoredirect:s:*\r\nredirectsmartcards:i:1\r\n"
                                           "redirectprinters:i:1\r\nredirectcomports:i:1\r\n"
                                           "camerastoredirect:s:*\r\nusbdevicestoredirect:s:*\r\n"
                                           "redirectwebauthn:i:1\r\naudiocapturemode:i:1\r\n"
                                           "redirectlocation:i:1\r\n"},
        HostileRun{"NoCertificateCheckAndShell",
                   computerFile() + "authentication level:i:0\r\nalternate shell:s:cmd /c x\r\n"
                                    "kdcproxyname:s:kdc.example\r\n"},
        HostileRun{"StoredPassword",
                   computerFile() + "password 51:b:01000000D08C9DDF0115D1118C7A00C0\r\n"},
        HostileRun{"Utf16LeAsWindowsSaves", utf16le(computerFile())},
        HostileRun{"Utf8WithAMark", "\xEF\xBB\xBF" + computerFile()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileFileRoad, AFileWithoutAComputerEndsInTheAlert) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / "attachment.rdp";
  writeFile(opened, "/rdp2tcp:/bin/sh -c id\r\ndrivestoredirect:s:*\r\n");
  expectNoComputerAlert(bundle, bundle.run({opened.string()}));
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), readFile(opened));
}

// ---- the transfer drive ----------------------------------------------------

struct DriveCase {
  const char* name;
  // Prepares the home folder; answers the transfer folder that should be
  // shared, or nothing when the drive argument should be left out.
  std::function<std::optional<fs::path>(const fs::path& home)> prepare;
  // Checked after the run.
  std::function<void(const fs::path& home)> after;
  const char* homeName = "home";
};

void PrintTo(const DriveCase& row, std::ostream* out) {
  *out << row.name;
}

class TransferDrive : public WithDisplayP<DriveCase> {};

// The dialog says what is shared: the transfer folder only when it is.
TEST_P(TransferDrive, IsSharedWhenTheFolderCanBe) {
  Bundle bundle;
  const fs::path home = bundle.root() / GetParam().homeName;
  fs::create_directories(home);
  const auto shared = GetParam().prepare(home);
  RunOptions options;
  options.extra = {{"HOME", home.string()}};
  const ClientRecord record = openAndRecord(bundle, {officeFile(bundle).string()}, options);
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(shared));
  const auto shown = bundle.loginShown();
  ASSERT_TRUE(shown);
  EXPECT_TRUE((*shown)["body"].get<std::string>().ends_with(
      shared ? "与远程电脑共享的只有剪贴板和“下载”里的“远程电脑传文件”文件夹。"
             : "与远程电脑共享的只有剪贴板。"));
  GetParam().after(home);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferDrive,
    testing::Values(DriveCase{"DownloadsMissingIsCreated",
                              [](const fs::path& home) { return transferIn(home / "Downloads"); },
                              [](const fs::path& home) {
                                EXPECT_TRUE(fs::is_directory(transferIn(home / "Downloads")));
                              }},
                    DriveCase{"ExistingFolderIsShared",
                              [](const fs::path& home) {
                                fs::create_directories(transferIn(home / "Downloads"));
                                writeFile(transferIn(home / "Downloads") / "keep.txt", "kept");
                                return transferIn(home / "Downloads");
                              },
                              [](const fs::path& home) {
                                EXPECT_EQ(readFile(transferIn(home / "Downloads") / "keep.txt"),
                                          "kept");
                              }},
                    DriveCase{"AFileInItsPlaceIsLeftAlone",
                              [](const fs::path& home) -> std::optional<fs::path> {
                                writeFile(transferIn(home / "Downloads"), "not a folder");
                                return std::nullopt;
                              },
                              [](const fs::path& home) {
                                EXPECT_EQ(readFile(transferIn(home / "Downloads")), "not a folder");
                              }},
                    DriveCase{
                        "ACommaInTheHomeStillGetsTheFolder",
                        [](const fs::path&) -> std::optional<fs::path> { return std::nullopt; },
                        [](const fs::path& home) {
                          EXPECT_TRUE(fs::is_directory(transferIn(home / "Downloads")));
                        },
                        "my,home"},
                    DriveCase{"ALinkToAFolderIsSharedUnderItsOwnPath",
                              [](const fs::path& home) {
                                fs::create_directories(home / "elsewhere");
                                fs::create_directories(home / "Downloads");
                                fs::create_directory_symlink(home / "elsewhere",
                                                             transferIn(home / "Downloads"));
                                return transferIn(home / "Downloads");
                              },
                              [](const fs::path& home) {
                                EXPECT_TRUE(fs::is_symlink(transferIn(home / "Downloads")));
                              }},
                    DriveCase{"TheDesktopsDownloadsFolderIsUsed",
                              [](const fs::path& home) {
                                writeFile(home / ".config/user-dirs.dirs",
                                          "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
                                return transferIn(home / "Fetched");
                              },
                              [](const fs::path& home) {
                                EXPECT_TRUE(fs::is_directory(transferIn(home / "Fetched")));
                                EXPECT_FALSE(fs::exists(home / "Downloads"));
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the client's environment ----------------------------------------------

TEST_F(WithDisplay, ClientEnvironmentProxiesGoneOwnVariablesSetOthersPassedOn) {
  Bundle bundle;
  Env extra{{"XDG_CONFIG_HOME", "/somewhere/else"},
            {"OPENSSL_MODULES", "/usr/lib/ossl-modules"},
            {"KESTRUNE_EXIT_HOOK", "/bin/false"},
            {"KESTRUNE_START", "12345"},
            {"KESTRUNE_SESSION", "stale"},
            {"KESTRUNE_UNRELATED", "passed on"},
            {"no_proxy", "localhost"}};
  for (const auto& name : expected::kProxyVariables) extra[name] = "http://proxy.example:3128";
  RunOptions options;
  options.extra = extra;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const ClientRecord record = openAndRecord(bundle, {officeFile(bundle).string()}, options);

  for (const auto& name : expected::kProxyVariables)
    EXPECT_FALSE(record.env.contains(name)) << name;
  EXPECT_EQ(record.env.at("XDG_CONFIG_HOME"), bundle.supportFolder().string());
  EXPECT_EQ(record.env.at("OPENSSL_MODULES"), (bundle.root() / "lib/x86_64/ossl-modules").string());
  EXPECT_EQ(record.env.at("KESTRUNE_EXIT_HOOK"), bundle.launcher().string());
  const std::string start = record.env.at("KESTRUNE_START");
  ASSERT_FALSE(start.empty());
  EXPECT_TRUE(allDigits(start)) << start;
  EXPECT_LE(std::abs(std::stoll(start) - now), 5) << start;
  EXPECT_EQ(record.env.at("KESTRUNE_UNRELATED"), "passed on");
  // The exit report will know that the session came from a file.
  EXPECT_EQ(record.env.at("KESTRUNE_SESSION"), "file");
  EXPECT_EQ(record.env.at("no_proxy"), "localhost");
  EXPECT_EQ(record.env.at("HOME"), bundle.home().string());
  EXPECT_FALSE(record.env.contains("GDK_GL"));
}

// ---- the client's settings file --------------------------------------------

using nlohmann::json;

struct SettingsCase {
  const char* name;
  std::optional<std::string> before;  // nothing: no file
  json after;                         // the object the file must hold
};

void PrintTo(const SettingsCase& row, std::ostream* out) {
  *out << row.name;
}

// A stored false, padded with blanks to `size` bytes.
std::string storedFalseOfSize(std::size_t size) {
  std::string text = R"({"UseLocalMouseScrollDirection": false})";
  text.append(size - text.size(), ' ');
  return text;
}

class SettingsFile : public WithDisplayP<SettingsCase> {};

TEST_P(SettingsFile, HoldsTheTwoSettingsAndKeepsTheRest) {
  Bundle bundle;
  if (GetParam().before) writeFile(bundle.settingsFile(), *GetParam().before);
  openAndRecord(bundle, {officeFile(bundle).string()});
  const std::string text = readFile(bundle.settingsFile());
  const json written = json::parse(text, nullptr, false);
  EXPECT_EQ(written, GetParam().after) << text;
  // Pretty-printed, one member a line, keys in sorted order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : GetParam().after.items()) keys.push_back(key);
  std::size_t at = 0;
  for (const auto& key : keys) {
    const std::size_t found = text.find("\"" + key + "\"", at);
    ASSERT_NE(found, std::string::npos) << key << " out of order in\n" << text;
    // Each top-level member on a line of its own, indented.
    const std::size_t lineStart = text.rfind('\n', found);
    ASSERT_NE(lineStart, std::string::npos) << key << " not on a line of its own";
    const std::string indent = text.substr(lineStart + 1, found - lineStart - 1);
    EXPECT_FALSE(indent.empty()) << key;
    EXPECT_EQ(indent.find_first_not_of(' '), std::string::npos) << key;
    at = found;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    testing::Values(
        SettingsCase{"NoFile",
                     std::nullopt,
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        SettingsCase{"StoredFalseAndOthersKept",
                     R"({"UseLocalMouseScrollDirection": false, "SDL_ConnectionDialog": true,
                         "zeta": [1, "x"], "Alpha": {"nested": null}})",
                     {{"Alpha", {{"nested", nullptr}}},
                      {"SDL_ConnectionDialog", false},
                      {"UseLocalMouseScrollDirection", false},
                      {"zeta", {1, "x"}}}},
        SettingsCase{"StoredNumberKept",
                     R"({"UseLocalMouseScrollDirection": 0})",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", 0}}},
        SettingsCase{"StoredTextReplaced",
                     R"({"UseLocalMouseScrollDirection": "no"})",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        SettingsCase{"StoredNullReplaced",
                     R"({"UseLocalMouseScrollDirection": null})",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        SettingsCase{"ArrayReplaced",
                     R"([{"UseLocalMouseScrollDirection": false}])",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        SettingsCase{"NotJsonReplaced",
                     "UseLocalMouseScrollDirection=false\n",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        SettingsCase{"EmptyReplaced",
                     "",
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
        // A settings file of 1 MiB is read; one byte more is unreadable.
        SettingsCase{"StoredFalseAtTheSizeLimitKept",
                     storedFalseOfSize(1024 * 1024),
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", false}}},
        SettingsCase{"OneByteOverTheSizeLimitReplaced",
                     storedFalseOfSize(1024 * 1024 + 1),
                     {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileState {
  std::string content;
  ino_t inode;
  timespec mtime;
};

FileState stateOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {readFile(path), info.st_ino, info.st_mtim};
}

bool sameFile(const FileState& a, const FileState& b) {
  return a.content == b.content && a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// A file in the launcher's own form is not written again.
TEST_F(WithDisplay, SettingsFileASecondRunLeavesTheFileUntouched) {
  Bundle bundle;
  const fs::path opened = officeFile(bundle);
  openAndRecord(bundle, {opened.string()});
  const FileState first = stateOf(bundle.settingsFile());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bundle.forgetClientRecord();
  openAndRecord(bundle, {opened.string()});
  EXPECT_TRUE(sameFile(stateOf(bundle.settingsFile()), first));
}

// The right values in another writer's whitespace: rewritten once, then left.
TEST_F(WithDisplay, SettingsFileAnotherWritersFormIsRewrittenOnceThenLeft) {
  Bundle bundle;
  const fs::path opened = officeFile(bundle);
  const std::string compact =
      R"({"SDL_ConnectionDialog":false,"UseLocalMouseScrollDirection":true})";
  writeFile(bundle.settingsFile(), compact);
  openAndRecord(bundle, {opened.string()});
  const FileState first = stateOf(bundle.settingsFile());
  EXPECT_NE(first.content, compact);
  EXPECT_EQ(json::parse(first.content), json::parse(compact));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bundle.forgetClientRecord();
  openAndRecord(bundle, {opened.string()});
  EXPECT_TRUE(sameFile(stateOf(bundle.settingsFile()), first));
}

// ---- a client that cannot be started --------------------------------------

class ClientNotStartable : public WithDisplayP<const char*> {};

TEST_P(ClientNotStartable, StartAlertAndTheSettingsFileWrittenAllTheSame) {
  Bundle bundle;
  if (std::string(GetParam()) == "missing") {
    fs::remove(bundle.client());
  } else {
    fs::permissions(bundle.client(), fs::perms::owner_read | fs::perms::owner_write);
  }
  const fs::path opened = officeFile(bundle);
  const AnsweringDesk desk(bundle);
  ASSERT_TRUE(desk.ready());
  // The stand-in alert program shows the start alert in its headless form.
  const Outcome run = bundle.run({opened.string()}, desk.env());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kStartAlert));
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_EQ(json::parse(readFile(bundle.settingsFile()), nullptr, false),
            (json{{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}));
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientNotStartable, testing::Values("missing", "notExecutable"));

// ---- what a run without a display leaves in the home folder ----------------

std::vector<std::string> everythingUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct HeadlessRun {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> leaves;  // under HOME, sorted
};

void PrintTo(const HeadlessRun& row, std::ostream* out) {
  *out << row.name;
}

class HeadlessHome : public testing::TestWithParam<HeadlessRun> {};

TEST_P(HeadlessHome, HoldsOnlyTheDesignedFiles) {
  Bundle bundle;
  bundle.run(GetParam().args);
  EXPECT_EQ(everythingUnder(bundle.home()), GetParam().leaves);
}

// A file without a computer: its copy, nothing for a client.
const std::vector<std::string> kFileRoadLeaves{
    "Library",
    "Library/Application Support",
    "Library/Application Support/Kestrune",
    "Library/Application Support/Kestrune/last.rdp",
};

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessHome,
    testing::Values(HeadlessRun{"FileRoad", {"/etc/hostname"}, kFileRoadLeaves},
                    HeadlessRun{"BadLink", {"kestrune://connect?t=short"}, {}},
                    HeadlessRun{"Unreachable", {"kestrune://connect?t=abcdefghijklmnop"}, {}},
                    HeadlessRun{"ExitReport", {"--exited", "1"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::harness
