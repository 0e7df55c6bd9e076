// The fixed client arguments: display height, order, and the transfer drive.
#include "launch/fixed_args.hpp"
#include "tests/process/child.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrune::launch {
namespace {

namespace fs = std::filesystem;
using platform::ScreenFrame;

// The rows show a width of 1280 with the height derived from the screen's ratio: 1280 * 768 / 1366
// is 719.65, half of it is 359.8, cut to 359 and doubled to 718. Cutting before doubling keeps the
// height even and never above the exact value. A missing screen, or one whose width is zero,
// negative or not a number, gives 800.
TEST(DisplayHeight, FromTheScreensAspectRatio) {
  // Every ordered comparison with NaN is false, so a plain "width <= 0" test would let this width
  // through to the division; the NaN row needs the fallback all the same.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    std::optional<ScreenFrame> screen;
    int height;
  };
  const std::vector<Row> rows = {
      {ScreenFrame{0, 0, 1440, 900}, 800},
      {ScreenFrame{0, 0, 1512, 982}, 830},  // 831.32 halved to 415.66, cut to 415, doubled
      {ScreenFrame{0, 0, 1366, 768}, 718},
      {ScreenFrame{0, 0, 1920, 1080}, 720},
      {ScreenFrame{0, 0, 1280, 1024}, 1024},
      {ScreenFrame{0, 0, 2560, 1600}, 800},
      {ScreenFrame{0, 0, 1080, 1920}, 2274},      // portrait: 2275.55 halved, cut to 1137
      {ScreenFrame{1920, -300, 1512, 982}, 830},  // the origin does not matter
      {ScreenFrame{0, 0, 3024, 1964}, 830},       // only the ratio matters
      {std::nullopt, 800},
      {ScreenFrame{}, 800},
      {ScreenFrame{0, 0, 0, 900}, 800},
      {ScreenFrame{0, 0, -1440, 900}, 800},
      {ScreenFrame{0, 0, nan, 900}, 800},
  };
  for (const Row& row : rows) {
    // The row without a screen must not be dereferenced, hence the choice of text here.
    SCOPED_TRACE(row.screen
                     ? std::to_string(row.screen->width) + "x" + std::to_string(row.screen->height)
                     : "no screen");
    EXPECT_EQ(displayHeight(row.screen), row.height);
  }
}

// Bound by reference, so nothing is copied during static initialization; tests that need a changed
// list copy it in their own bodies.
const std::vector<std::string>& kEleven = harness::expected::kFixedHeadless;

// Comparing whole vectors pins the order and the count as well as the texts. An absent drive adds
// no argument at all, not an empty one.
TEST(FixedArgsFor, ElevenInOrderThenTheDriveLast) {
  EXPECT_EQ(fixedArgsFor(800, std::nullopt), kEleven);

  // Height 830 may change the first argument and nothing else, and the drive goes behind the
  // eleven; the other ten are compared as they stand.
  std::vector<std::string> twelve = kEleven;
  twelve.front() = "/size:1280x830";
  twelve.push_back(harness::expected::driveArg("/home/ana/Downloads/远程电脑传文件"));
  EXPECT_EQ(fixedArgsFor(830, "/home/ana/Downloads/远程电脑传文件"), twelve);
}

// Spaces and tabs pass, while a comma is refused even at the very end. The newline rule goes
// beyond line feed and carriage return: vertical tab, U+0085, U+2028 and U+2029 count too, here as
// their UTF-8 bytes.
TEST(IsShareablePath, NoCommaAndNoNewline) {
  struct Row {
    std::string path;
    bool shareable;
  };
  // The literals with byte escapes are split before "b" because b is a hexadecimal digit: unsplit,
  // the escape would swallow it and name another value.
  const std::vector<Row> rows = {
      {"/home/ana/Downloads/远程电脑传文件", true},
      {"/home/ana maria/Downloads/远程电脑传文件", true},
      {"/home/ana\tx/Downloads/远程电脑传文件", true},
      {"/home/a,b/Downloads/远程电脑传文件", false},
      {"/home/ana/Downloads/远程电脑传文件,", false},
      {"/home/a\nb/Downloads/远程电脑传文件", false},
      {"/home/a\rb/Downloads/远程电脑传文件", false},
      {"/home/a\vb/Downloads/远程电脑传文件", false},
      {"/home/a\xC2\x85"
       "b/Downloads/远程电脑传文件",
       false},
      {"/home/a\xE2\x80\xA8"
       "b/Downloads/远程电脑传文件",
       false},
      {"/home/a\xE2\x80\xA9"
       "b/Downloads/远程电脑传文件",
       false},
      // The client is given absolute paths only.
      {"Downloads/远程电脑传文件", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(isShareablePath(row.path), row.shareable);
  }
}

// GLib reads the user's folders once per process and keeps them, so each
// case runs the code in a child process of its own, with its own HOME and a
// configuration folder without a user-dirs file (or with the one a case
// writes).
class TransferFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so it needs a writable buffer, and
    // root_ is taken from that buffer only after the call succeeded. If it fails, the assertion
    // leaves SetUp and the test body does not run.
    std::string pattern = (fs::temp_directory_path() / "kestrune-unit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    config_ = root_ / "config";
    fs::create_directories(config_);
  }
  // Homes, link targets and the configuration folder all lie under root_, so one removal clears
  // them; a link is removed itself, not followed.
  void TearDown() override { fs::remove_all(root_); }

  // Runs `work` in a child with HOME set to `home`; answers what it returned.
  std::string inChildWithHome(const fs::path& home, const std::function<std::string()>& work) {
    const harness::ChildResult child = harness::inChild([&] {
      // Set inside the child's work, so the test process keeps its own environment and later cases
      // start from the same state.
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
      // Without either display variable the child has no screen to measure, whatever desktop the
      // tests run on.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      return work();
    });
    // This has to be an EXPECT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a string.
    EXPECT_TRUE(child.returned) << "the child ended without an answer: " << child.text;
    return child.text;
  }

  // transferFolder() as the child saw it: "-" for nothing.
  std::string transferFolderFor(const fs::path& home) {
    // "-" cannot be mistaken for a result, since a shared path is absolute and starts with a
    // slash.
    return inChildWithHome(home, [] { return transferFolder().value_or("-"); });
  }

  fs::path root_;
  // Serves as XDG_CONFIG_HOME in the child; a case that wants a user-dirs file must write it
  // before the child starts.
  fs::path config_;
};

const std::string& kName = harness::expected::kTransferFolderName;

// Home exists but Downloads does not, so two levels have to be made. The folder is looked for in
// the parent, after the child has ended.
TEST_F(TransferFolder, CreatedWithAMissingDownloadsFolder) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  EXPECT_EQ(transferFolderFor(home), (home / "Downloads" / kName).string());
  EXPECT_TRUE(fs::is_directory(home / "Downloads" / kName));
}

// The file inside shows that the folder is taken as it is, neither emptied nor made anew.
TEST_F(TransferFolder, ExistingFolderIsShared) {
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Downloads" / kName);
  std::ofstream(home / "Downloads" / kName / "keep.txt") << "x";
  EXPECT_EQ(transferFolderFor(home), (home / "Downloads" / kName).string());
  EXPECT_TRUE(fs::exists(home / "Downloads" / kName / "keep.txt"));
}

TEST_F(TransferFolder, AFileOfThatNameIsLeftAlone) {
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Downloads");
  std::ofstream(home / "Downloads" / kName) << "not a folder";
  EXPECT_EQ(transferFolderFor(home), "-");
  // Fatal, because reading the content below makes sense only while the name is still a regular
  // file.
  ASSERT_TRUE(fs::is_regular_file(home / "Downloads" / kName));
  std::ifstream file(home / "Downloads" / kName);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "not a folder");
}

// The answer is the path of the link and not of "elsewhere", so the target's location does not
// show in the argument.
TEST_F(TransferFolder, SymbolicLinkToAFolderIsSharedUnderItsOwnPath) {
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Downloads");
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", home / "Downloads" / kName);
  EXPECT_EQ(transferFolderFor(home), (home / "Downloads" / kName).string());
  EXPECT_TRUE(fs::is_symlink(home / "Downloads" / kName));
}

// "gone" is never created: the name is taken, yet leads to no folder, and the result is nothing.
TEST_F(TransferFolder, DanglingSymbolicLinkIsNotShared) {
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Downloads");
  fs::create_directory_symlink(root_ / "gone", home / "Downloads" / kName);
  EXPECT_EQ(transferFolderFor(home), "-");
}

// Pins the order of the steps: the folder is made first and the path is judged afterwards, so "-"
// comes back although the folder now exists.
TEST_F(TransferFolder, CommaInHomeCreatesButDoesNotShare) {
  const fs::path home = root_ / "ana,maria";
  fs::create_directories(home);
  EXPECT_EQ(transferFolderFor(home), "-");
  EXPECT_TRUE(fs::is_directory(home / "Downloads" / kName));
}

// A HOME holding a newline character is no home: nothing is made in it. (The
// desktop's list names a downloads folder of the test's, so that the
// account's own home stays untouched.)
TEST_F(TransferFolder, HomeWithANewlineIsNotUsed) {
  std::ofstream(config_ / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"" << (root_ / "fetched").string() << "\"\n";
  // The second name holds U+2028, which counts as a newline just as the line feed does. By then
  // "fetched" exists from the first round, and the answer is the same.
  for (const char* folder : {"ana\nmaria", "ana\xE2\x80\xA8maria"}) {
    SCOPED_TRACE(folder);
    const fs::path home = root_ / folder;
    fs::create_directories(home);
    EXPECT_EQ(transferFolderFor(home), (root_ / "fetched" / kName).string());
    EXPECT_TRUE(fs::is_empty(home));
  }
}

// HOME is a regular file, so no folder can be made beneath it; the failure must come back as
// nothing.
TEST_F(TransferFolder, FolderThatCannotBeCreatedIsNotShared) {
  const fs::path home = root_ / "home-is-a-file";
  std::ofstream(home) << "x";
  EXPECT_EQ(transferFolderFor(home), "-");
}

TEST_F(TransferFolder, DesktopsDownloadsFolderComesFirst) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  // $HOME reaches the file literally; GLib replaces it with the child's HOME when it reads the
  // entry.
  std::ofstream(config_ / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  EXPECT_EQ(transferFolderFor(home), (home / "下载" / kName).string());
  EXPECT_TRUE(fs::is_directory(home / "下载" / kName));
  EXPECT_FALSE(fs::exists(home / "Downloads"));
}

TEST_F(TransferFolder, FixedArgsWithoutDisplayEndWithTheDrive) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  // The child hands back a single string, so the arguments are joined with line feeds. That stays
  // unambiguous because a path with a newline is never shared.
  const std::string joined = inChildWithHome(home, [] {
    std::string out;
    for (const auto& arg : fixedArgs()) out += arg + '\n';
    return out;
  });
  // The unchanged list fits because a run without a screen falls back to height 800, the same
  // height the list is compared with above.
  std::vector<std::string> expected = kEleven;
  expected.push_back(harness::expected::driveArg((home / "Downloads" / kName).string()));
  std::string expectedJoined;
  for (const auto& arg : expected) expectedJoined += arg + '\n';
  EXPECT_EQ(joined, expectedJoined);
}

}  // namespace
}  // namespace kestrune::launch
