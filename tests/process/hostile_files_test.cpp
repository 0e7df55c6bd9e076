// Files that are no plain files, or that are huge, put where the launcher
// reads: the connection file, the client's settings file, the bundle's
// Info.json and the desktop's list of user folders. Every run ends in good
// time, in bounded memory, the way the design treats an unreadable file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "answered_file.hpp"
#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

using std::chrono::seconds;

constexpr long kMemoryBoundKb = 300 * 1024;
constexpr off_t kHugeSize = 3LL * 1024 * 1024 * 1024;
// The most a connection file may hold to be read.
constexpr std::size_t kReaderLimit = 1024 * 1024;

// What lies where a reader looks.
struct Hostile {
  const char* name;
  std::function<void(const fs::path& at)> make;
};

void PrintTo(const Hostile& row, std::ostream* out) {
  *out << row.name;
}

void makeSparse(const fs::path& at, off_t size) {
  writeFile(at, "");
  ASSERT_EQ(truncate(at.c_str(), size), 0);
}

// The settings each reader finds in a readable file, put through a link.
void linkTo(const fs::path& at, const fs::path& target, const std::string& content) {
  writeFile(target, content);
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

const std::vector<Hostile> kHostiles{
    {"Fifo",
     [](const fs::path& at) {
       fs::create_directories(at.parent_path());
       ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
     }},
    {"Device",
     [](const fs::path& at) {
       fs::create_directories(at.parent_path());
       fs::create_symlink("/dev/zero", at);
     }},
    {"Folder", [](const fs::path& at) { fs::create_directories(at); }},
    {"SymlinkLoop",
     [](const fs::path& at) {
       fs::create_directories(at.parent_path());
       fs::create_symlink(at.filename(), at);
     }},
    {"Unreadable",
     [](const fs::path& at) {
       writeFile(at, "{}");
       fs::permissions(at, fs::perms::none);
     }},
    {"HugeSparse", [](const fs::path& at) { makeSparse(at, kHugeSize); }},
};

// How to run the launcher on the row's file. Root reads any file, so an
// unreadable file is tried as a user of the test's own, who owns the bundle.
RunOptions runnerFor(const Hostile& row, const Bundle& bundle) {
  RunOptions options;
  options.timeout = seconds(20);
  options.measureMemory = true;
  if (std::string(row.name) != "Unreadable" || geteuid() != 0) return options;
  const uid_t user = bundle.giveToOwnUser();
  options.user = user;
  return options;
}

void expectBoundedRun(const Outcome& run) {
  EXPECT_FALSE(run.timedOut) << "the launcher hung";
  EXPECT_LT(run.elapsed, seconds(10));
  EXPECT_GT(run.maxRssKb, 0) << "no memory figure";
  EXPECT_LT(run.maxRssKb, kMemoryBoundKb) << "resident size grew with the file";
}

std::vector<std::string> expectedFileArgs(const fs::path& downloads) {
  std::vector<std::string> args = sessionArgsFor();
  const auto fixed = fixedOnTestScreen();
  args.insert(args.end(), fixed.begin(), fixed.end());
  args.push_back("/drive:本机传文件," + (downloads / "远程电脑传文件").string());
  return args;
}

// A run answered on a display of its own, with the options' memory measure
// and user.
Outcome runAnsweredWith(const Bundle& bundle, const std::vector<std::string>& args,
                        RunOptions options) {
  const AnsweringDesk desk(bundle);
  for (const auto& [name, value] : desk.env()) options.extra.emplace(name, value);
  return bundle.runWith(args, options);
}

// Opens a file that names a computer, answered, run as `runnerFor` says.
Outcome openAnswered(const Bundle& bundle, const Hostile& row) {
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, computerFile());
  return runAnsweredWith(bundle, {opened.string()}, runnerFor(row, bundle));
}

// A client start with the file's computer, the answer and the fixed
// arguments.
void expectClientStarted(const Bundle& bundle, const Outcome& run,
                         const std::optional<fs::path>& downloads = std::nullopt) {
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record) << "the client did not start";
  EXPECT_EQ(handoverArgs(record->handover),
            expectedFileArgs(downloads.value_or(bundle.downloads())));
}

// A run that ends in the alert that the file names no computer.
void expectNoComputer(const Bundle& bundle, const Outcome& run) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kNoComputerAlert));
  EXPECT_FALSE(bundle.clientRecord());
}

// The support folder's entries, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class HostileConnectionFile : public testing::TestWithParam<Hostile> {};

// No copy is made, and the run ends in the alert that the file names no
// computer. The old copy goes, but for a huge file, which is neither read
// nor copied and leaves the old copy as it was.
TEST_P(HostileConnectionFile, CountsAsUnreadable) {
  Bundle bundle;
  const fs::path copy = bundle.supportFolder() / "last.rdp";
  writeFile(copy, "the connection opened before\n");
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  GetParam().make(opened);
  const Outcome run = bundle.runWith({opened.string()}, runnerFor(GetParam(), bundle));
  expectBoundedRun(run);
  expectNoComputer(bundle, run);
  if (std::string(GetParam().name) == "HugeSparse") {
    EXPECT_EQ(readFile(copy), "the connection opened before\n");
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy))) << "a stale copy would open another file";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileConnectionFile, testing::ValuesIn(kHostiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of 1 MiB is read and copied; one byte more and it is neither, and
// the old copy stays.
TEST(ConnectionFileLimit, OneMebibyteIsReadAndOneByteMoreIsNeitherReadNorCopied) {
  for (const std::size_t size : {kReaderLimit, kReaderLimit + 1}) {
    Bundle bundle;
    const fs::path copy = bundle.supportFolder() / "last.rdp";
    writeFile(copy, "the connection opened before\n");
    const fs::path opened = bundle.root() / "work" / "office.rdp";
    const std::string content = computerFile() + std::string(size - computerFile().size(), 'x');
    writeFile(opened, content);
    const Outcome run = bundle.run({opened.string()});
    EXPECT_EQ(run.exitStatus, 1) << size;
    EXPECT_FALSE(bundle.clientRecord());
    if (size == kReaderLimit) {
      EXPECT_NE(run.err.find("远程电脑：host.example:3389"), std::string::npos) << run.err;
      EXPECT_EQ(readFile(copy), content);
    } else {
      EXPECT_EQ(run.err, headlessAlert(expected::kNoComputerAlert));
      EXPECT_EQ(readFile(copy), "the connection opened before\n");
    }
  }
}

class HostileSettingsFile : public testing::TestWithParam<Hostile> {};

// Treated as no file: the launcher puts a file with the two settings in its
// place (a folder cannot be replaced and stays), and the client starts.
TEST_P(HostileSettingsFile, CountsAsUnreadable) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  GetParam().make(bundle.settingsFile());
  const Outcome run = openAnswered(bundle, GetParam());
  expectBoundedRun(run);
  expectClientStarted(bundle, run);
  if (std::string(GetParam().name) == "Folder") {
    EXPECT_TRUE(fs::is_directory(bundle.settingsFile()));
  } else {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle.settingsFile())));
    EXPECT_EQ(
        nlohmann::json::parse(readFile(bundle.settingsFile())),
        (nlohmann::json{{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSettingsFile, testing::ValuesIn(kHostiles),
                         [](const auto& info) { return std::string(info.param.name); });

class HostileInfoFile : public testing::TestWithParam<Hostile> {};

// Every setting counts as absent: a link ends in the configuration alert.
TEST_P(HostileInfoFile, MeansEverySettingIsAbsent) {
  Bundle bundle(std::nullopt);
  GetParam().make(bundle.root() / "Info.json");
  const Outcome run =
      bundle.runWith({"kestrune://connect?t=abcdefghijklmnop"}, runnerFor(GetParam(), bundle));
  expectBoundedRun(run);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert("软件配置有误（接口地址），请联系客服。"));
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInfoFile, testing::ValuesIn(kHostiles),
                         [](const auto& info) { return std::string(info.param.name); });

class HostileUserDirsFile : public testing::TestWithParam<Hostile> {};

// The desktop's list of user folders names no downloads folder: the transfer
// folder is made in "Downloads" in the home folder.
TEST_P(HostileUserDirsFile, MeansTheDownloadsFolderInHome) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  GetParam().make(bundle.home() / ".config/user-dirs.dirs");
  const Outcome run = openAnswered(bundle, GetParam());
  expectBoundedRun(run);
  expectClientStarted(bundle, run);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileUserDirsFile, testing::ValuesIn(kHostiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the same file through another path ------------------------------------

struct SamePath {
  const char* name;
  // The path by which the copy itself is opened, and the HOME of the run.
  std::function<fs::path(const Bundle&, Env&)> opened;
};

void PrintTo(const SamePath& row, std::ostream* out) {
  *out << row.name;
}

class CopyThroughAnotherPath : public testing::TestWithParam<SamePath> {};

// Opening "last.rdp" by another name is opening the copy itself: it is left
// as it is, and the client starts with its computer.
TEST_P(CopyThroughAnotherPath, IsLeftAsItIs) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  const fs::path copy = bundle.supportFolder() / "last.rdp";
  writeFile(copy, computerFile());
  struct stat before {};
  ASSERT_EQ(stat(copy.c_str(), &before), 0);
  Env extra;
  const fs::path opened = GetParam().opened(bundle, extra);
  RunOptions options;
  options.extra = extra;
  options.timeout = seconds(20);
  options.measureMemory = true;
  const Outcome run = runAnsweredWith(bundle, {opened.string()}, options);
  expectBoundedRun(run);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  struct stat after {};
  ASSERT_EQ(stat(copy.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(readFile(copy), computerFile());
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(handoverArgs(record->handover).front(), "/v:host.example:3389");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyThroughAnotherPath,
    testing::Values(SamePath{"DotInThePath",
                             [](const Bundle& bundle, Env&) {
                               return bundle.supportFolder() / "." / "last.rdp";
                             }},
                    SamePath{"LinkedHome",
                             [](const Bundle& bundle, Env& extra) {
                               const fs::path linked = bundle.root() / "linked-home";
                               fs::create_directory_symlink(bundle.home(), linked);
                               extra["HOME"] = linked.string();
                               return bundle.supportFolder() / "last.rdp";
                             }},
                    SamePath{"HardLink",
                             [](const Bundle& bundle, Env&) {
                               const fs::path other = bundle.root() / "work" / "office.rdp";
                               fs::create_directories(other.parent_path());
                               fs::create_hard_link(bundle.supportFolder() / "last.rdp", other);
                               return other;
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Readable files reached through a link are read as usual.
TEST(ReadThroughALink, EveryReaderFollowsALinkToAPlainFile) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle(std::nullopt);
  const fs::path elsewhere = bundle.root() / "elsewhere";
  linkTo(bundle.root() / "work" / "office.rdp", elsewhere / "office.rdp", computerFile());
  linkTo(bundle.settingsFile(), elsewhere / "settings.json", R"({"Theme": "dark"})");
  linkTo(bundle.root() / "Info.json", elsewhere / "Info.json", Bundle::defaultInfo());
  linkTo(bundle.home() / ".config/user-dirs.dirs", elsewhere / "user-dirs.dirs",
         "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  RunOptions options;
  options.measureMemory = true;
  const Outcome run =
      runAnsweredWith(bundle, {(bundle.root() / "work" / "office.rdp").string()}, options);
  expectBoundedRun(run);
  expectClientStarted(bundle, run, bundle.home() / "Fetched");
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile());
  EXPECT_EQ(nlohmann::json::parse(readFile(bundle.settingsFile())).value("Theme", ""), "dark");
}

// ---- what the copy is ------------------------------------------------------

TEST(Copy, IsOwnerOnlyWhateverTheUmaskAndTheOpenedFile) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, "password 51:b:0123\n");
  fs::permissions(opened, fs::perms::owner_read | fs::perms::owner_write);
  // The file names no computer: the copy is made all the same.
  expectNoComputer(bundle, bundle.run({opened.string()}));
  struct stat info {};
  ASSERT_EQ(stat((bundle.supportFolder() / "last.rdp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), "password 51:b:0123\n");
}

// A copy made into a support folder holds nothing but the copy afterwards,
// and replaces a link at "last.rdp" rather than writing through it.
TEST(Copy, LeavesNoTemporaryFileAndNeverWritesThroughALink) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  const fs::path target = bundle.root() / "someone-elses.rdp";
  writeFile(target, "not the launcher's\n");
  fs::create_directories(bundle.supportFolder());
  fs::create_symlink(target, bundle.supportFolder() / "last.rdp");
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, computerFile());
  const Outcome run = runAnswered(bundle, {opened.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(readFile(target), "not the launcher's\n");
  EXPECT_EQ(readFile(bundle.supportFolder() / "last.rdp"), computerFile());
  EXPECT_EQ(entriesOf(bundle.supportFolder()), (std::vector<std::string>{"freerdp", "last.rdp"}));
}

// A point of the copy, seen as a system call of the launcher's.
struct CopyPoint {
  const char* name;
  bool (*at)(const __ptrace_syscall_info& call, long entered);  // the launcher is there
  bool replaced;  // last.rdp is the new copy once the launcher is killed there
};

void PrintTo(const CopyPoint& row, std::ostream* out) {
  *out << row.name;
}

bool isEntryOf(const __ptrace_syscall_info& call, long number) {
  return call.op == PTRACE_SYSCALL_INFO_ENTRY && static_cast<long>(call.entry.nr) == number;
}

constexpr CopyPoint kCopyPoints[] = {
    // The unnamed file is made: openat with O_TMPFILE has returned.
    {"UnnamedFileMade",
     [](const __ptrace_syscall_info& call, long entered) {
       return call.op == PTRACE_SYSCALL_INFO_EXIT && entered == SYS_openat;
     },
     false},
    {"CopyBegins",
     [](const __ptrace_syscall_info& call, long) { return isEntryOf(call, SYS_copy_file_range); },
     false},
    {"FirstPartCopied",
     [](const __ptrace_syscall_info& call, long entered) {
       return call.op == PTRACE_SYSCALL_INFO_EXIT && entered == SYS_copy_file_range;
     },
     false},
    {"WholeCopyAboutToBeNamed",
     [](const __ptrace_syscall_info& call, long) { return isEntryOf(call, SYS_linkat); }, false},
    {"Renamed",
     [](const __ptrace_syscall_info& call, long entered) {
       return call.op == PTRACE_SYSCALL_INFO_EXIT &&
              (entered == SYS_rename || entered == SYS_renameat || entered == SYS_renameat2);
     },
     true},
};

// Runs the launcher under ptrace, stopping at each of its system calls, and
// kills it where `point` says (for the first openat, only one that makes an
// unnamed file counts). False when the run never came there.
bool killAt(const CopyPoint& point, const Bundle& bundle, const std::vector<std::string>& args) {
  Env env = bundle.environment();
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // LeakSanitizer cannot work in a traced process
  std::vector<std::string> texts{bundle.launcher().string()};
  texts.insert(texts.end(), args.begin(), args.end());
  for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
  std::vector<char*> argv;
  std::vector<char*> envp;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    (i <= args.size() ? argv : envp).push_back(texts[i].data());
  }
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
  long entered = -1;
  bool tmpfile = false;
  int pass = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
    pass = 0;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) {
      return false;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // A signal for the launcher goes on to it; the stop at an exec does not.
      if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof call), &call);
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      entered = static_cast<long>(call.entry.nr);
      tmpfile = entered == SYS_openat && (call.entry.args[2] & O_TMPFILE) == O_TMPFILE;
    }
    if (point.at(call, entered) && (entered != SYS_openat || tmpfile)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return true;
    }
  }
}

class CopyKilled : public testing::TestWithParam<CopyPoint> {};

// Killed at each point of a long copy, the launcher leaves no half-made file
// behind, and "last.rdp" is the old copy or the new one whole.
TEST_P(CopyKilled, LeavesNoTemporaryFile) {
  Bundle bundle;
  const fs::path copy = bundle.supportFolder() / "last.rdp";
  const fs::path opened = bundle.root() / "work" / "large.rdp";
  // As large as a connection file may be: the copy takes several steps.
  const std::string large(kReaderLimit, 'x');
  writeFile(opened, large);
  writeFile(copy, "old\n");
  ASSERT_TRUE(killAt(GetParam(), bundle, {opened.string()})) << "the run never came there";
  for (const auto& name : entriesOf(bundle.supportFolder())) {
    EXPECT_TRUE(name == "last.rdp" || name == "freerdp") << name;
  }
  std::error_code missing;
  const auto size = fs::file_size(copy, missing);
  ASSERT_FALSE(missing) << "last.rdp is gone";
  EXPECT_EQ(size, GetParam().replaced ? large.size() : 4u);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyKilled, testing::ValuesIn(kCopyPoints),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::harness
