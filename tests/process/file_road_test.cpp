// Opening a connection file, through the built launcher to the client start:
// the copy, the hand-over, the transfer drive, the client's environment and
// settings file, and a client that cannot be started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

fs::path copyOf(const fs::path& home) {
  return home / "Library/Application Support/Kestrune/last.rdp";
}

// The copy's path, the eleven fixed arguments and, with a transfer folder,
// the drive argument.
std::vector<std::string> expectedArgs(const fs::path& copy,
                                      const std::optional<fs::path>& transfer) {
  std::vector<std::string> args{copy.string()};
  args.insert(args.end(), expected::kFixedHeadless.begin(), expected::kFixedHeadless.end());
  if (transfer) args.push_back(expected::driveArg(transfer->string()));
  return args;
}

fs::path transferIn(const fs::path& downloads) {
  return downloads / expected::kTransferFolderName;
}

// Runs the launcher on `opened` and answers what the client saw; fails the
// test when the client did not start.
ClientRecord openAndRecord(const Bundle& bundle, const std::vector<std::string>& args,
                           const RunOptions& options = {}) {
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

// ---- the start and the hand-over -----------------------------------------

TEST(FileRoad, ClientGetsTheCopyAndTheFixedArgumentsThroughThePipe) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, "full address:s:host.example\n");

  const ClientRecord record = openAndRecord(bundle, {opened.string()});

  const fs::path copy = bundle.supportFolder() / "last.rdp";
  EXPECT_EQ(readFile(copy), "full address:s:host.example\n");
  EXPECT_EQ(readFile(opened), "full address:s:host.example\n");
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
  for (const auto& arg : expectedArgs(copy, transferIn(bundle.downloads()))) text += arg + "\n";
  EXPECT_EQ(record.handover, text);

  // Only standard input, output and error and the read end reach the client.
  EXPECT_EQ(heldDescriptors(record), allowedDescriptors(record));
}

// The name, extension and content of the opened file are not looked at.
class AnyFile : public testing::TestWithParam<const char*> {};

TEST_P(AnyFile, IsCopiedToLastRdpAndHandedOver) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / GetParam();
  const std::string content = std::string("content of ") + GetParam() + "\n\x01\xff";
  writeFile(opened, content);
  const ClientRecord record = openAndRecord(bundle, {opened.string()});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), content);
  EXPECT_EQ(handoverArgs(record.handover),
            expectedArgs(copyOf(bundle.home()), transferIn(bundle.downloads())));
}

INSTANTIATE_TEST_SUITE_P(Names, AnyFile,
                         testing::Values("office.rdp", "NOEXTENSION", "远程 电脑.txt", ".hidden",
                                         "report.RDP.pdf"));

// A file that cannot be read: the old copy is gone, no copy is made, and the
// client is started with the copy's path all the same.
class UnreadableFile : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableFile, ClientStartsWithTheCopysPath) {
  Bundle bundle;
  writeFile(bundle.supportFolder() / "last.rdp", "the connection opened before\n");
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  if (std::string(GetParam()) == "folder") fs::create_directories(opened);
  const ClientRecord record = openAndRecord(bundle, {opened.string()});
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
  EXPECT_EQ(handoverArgs(record.handover),
            expectedArgs(copyOf(bundle.home()), transferIn(bundle.downloads())));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableFile, testing::Values("missing", "folder"));

// A file address that names no local path is a file that cannot be read.
class FileUriWithoutAPath : public testing::TestWithParam<const char*> {};

TEST_P(FileUriWithoutAPath, ClientStartsWithTheCopysPath) {
  Bundle bundle;
  writeFile(bundle.supportFolder() / "last.rdp", "the connection opened before\n");
  writeFile(bundle.root() / "work" / "a", "a file of that name\n");
  const std::string uri = std::string("file://") + GetParam();
  const ClientRecord record = openAndRecord(bundle, {uri});
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
  EXPECT_EQ(handoverArgs(record.handover),
            expectedArgs(copyOf(bundle.home()), transferIn(bundle.downloads())));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileUriWithoutAPath,
                         testing::Values("", "/tmp/a.rdp#part", "/tmp/a%2Fb.rdp", "/tmp/%zz.rdp"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(FileRoad, OpeningTheCopyItselfNeitherRemovesNorCopiesIt) {
  Bundle bundle;
  const fs::path copy = bundle.supportFolder() / "last.rdp";
  writeFile(copy, "opened from the support folder\n");
  struct stat before {};
  ASSERT_EQ(stat(copy.c_str(), &before), 0);
  const ClientRecord record = openAndRecord(bundle, {copy.string()});
  struct stat after {};
  ASSERT_EQ(stat(copy.c_str(), &after), 0);
  // A remove and a fresh copy would give the path another inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(copy), "opened from the support folder\n");
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(copy, transferIn(bundle.downloads())));
}

TEST(FileRoad, AFileUriNamesTheLocalFile) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "my work" / "远程.rdp";
  writeFile(opened, "from a file address\n");
  const std::string uri =
      "file://" + (bundle.root() / "my%20work" / "%E8%BF%9C%E7%A8%8B.rdp").string();
  const ClientRecord record = openAndRecord(bundle, {uri});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), "from a file address\n");
  EXPECT_EQ(handoverArgs(record.handover).front(), copyOf(bundle.home()).string());
}

TEST(FileRoad, ARelativePathIsTakenFromTheWorkingFolder) {
  Bundle bundle;
  writeFile(bundle.root() / "work" / "sub" / "relative.rdp", "relative\n");
  RunOptions options;
  options.cwd = bundle.root() / "work";
  openAndRecord(bundle, {"sub/relative.rdp"}, options);
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), "relative\n");
}

// Only the first item of the open event is handled.
TEST(FileRoad, AFileThenALinkOpensOnlyTheFile) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, "first\n");
  const ClientRecord record = openAndRecord(bundle, {opened.string(), "kestrune://connect?t=bad"});
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), "first\n");
  EXPECT_EQ(handoverArgs(record.handover).front(), copyOf(bundle.home()).string());
}

TEST(FileRoad, ALinkThenAFileHandlesOnlyTheLink) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, "second\n");
  const Outcome run = bundle.run({"kestrune://connect?t=bad", opened.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kLinkAlert));
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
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

class TransferDrive : public testing::TestWithParam<DriveCase> {};

TEST_P(TransferDrive, IsSharedWhenTheFolderCanBe) {
  Bundle bundle;
  const fs::path home = bundle.root() / GetParam().homeName;
  fs::create_directories(home);
  const auto shared = GetParam().prepare(home);
  RunOptions options;
  options.extra = {{"HOME", home.string()}};
  const ClientRecord record = openAndRecord(bundle, {"/nonexistent.rdp"}, options);
  EXPECT_EQ(handoverArgs(record.handover), expectedArgs(copyOf(home), shared));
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

TEST(ClientEnvironment, ProxiesGoneOwnVariablesSetOthersPassedOn) {
  Bundle bundle;
  Env extra{{"XDG_CONFIG_HOME", "/somewhere/else"}, {"OPENSSL_MODULES", "/usr/lib/ossl-modules"},
            {"KESTRUNE_EXIT_HOOK", "/bin/false"},   {"KESTRUNE_START", "12345"},
            {"KESTRUNE_UNRELATED", "passed on"},    {"no_proxy", "localhost"}};
  for (const auto& name : expected::kProxyVariables) extra[name] = "http://proxy.example:3128";
  RunOptions options;
  options.extra = extra;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const ClientRecord record = openAndRecord(bundle, {"/nonexistent.rdp"}, options);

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

class SettingsFile : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, HoldsTheTwoSettingsAndKeepsTheRest) {
  Bundle bundle;
  if (GetParam().before) writeFile(bundle.settingsFile(), *GetParam().before);
  openAndRecord(bundle, {"/nonexistent.rdp"});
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
TEST(SettingsFileRuns, ASecondRunLeavesTheFileUntouched) {
  Bundle bundle;
  openAndRecord(bundle, {"/nonexistent.rdp"});
  const FileState first = stateOf(bundle.settingsFile());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bundle.forgetClientRecord();
  openAndRecord(bundle, {"/nonexistent.rdp"});
  EXPECT_TRUE(sameFile(stateOf(bundle.settingsFile()), first));
}

// The right values in another writer's whitespace: rewritten once, then left.
TEST(SettingsFileRuns, AnotherWritersFormIsRewrittenOnceThenLeft) {
  Bundle bundle;
  const std::string compact =
      R"({"SDL_ConnectionDialog":false,"UseLocalMouseScrollDirection":true})";
  writeFile(bundle.settingsFile(), compact);
  openAndRecord(bundle, {"/nonexistent.rdp"});
  const FileState first = stateOf(bundle.settingsFile());
  EXPECT_NE(first.content, compact);
  EXPECT_EQ(json::parse(first.content), json::parse(compact));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bundle.forgetClientRecord();
  openAndRecord(bundle, {"/nonexistent.rdp"});
  EXPECT_TRUE(sameFile(stateOf(bundle.settingsFile()), first));
}

// ---- a client that cannot be started --------------------------------------

class ClientNotStartable : public testing::TestWithParam<const char*> {};

TEST_P(ClientNotStartable, StartAlertAndTheSettingsFileWrittenAllTheSame) {
  Bundle bundle;
  if (std::string(GetParam()) == "missing") {
    fs::remove(bundle.client());
  } else {
    fs::permissions(bundle.client(), fs::perms::owner_read | fs::perms::owner_write);
  }
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, "x\n");
  const Outcome run = bundle.run({opened.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kStartAlert));
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_EQ(json::parse(readFile(bundle.settingsFile()), nullptr, false),
            (json{{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}));
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), "x\n");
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

const std::vector<std::string> kFileRoadLeaves{
    "Downloads",
    "Downloads/远程电脑传文件",
    "Library",
    "Library/Application Support",
    "Library/Application Support/Kestrune",
    "Library/Application Support/Kestrune/freerdp",
    "Library/Application Support/Kestrune/freerdp/sdl-freerdp.json",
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
