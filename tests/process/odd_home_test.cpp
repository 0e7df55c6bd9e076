// A HOME that is missing, relative or holds a line feed: the paths the client
// is given are absolute and on one line each, from the account's home in the
// password database; with no such home, the file road ends in the start
// alert.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <stdexcept>

#include "answered_file.hpp"
#include "child.hpp"
#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

struct OddHome {
  const char* name;
  const char* home;  // nullptr: no HOME at all
};

void PrintTo(const OddHome& row, std::ostream* out) {
  *out << row.name;
}

const std::vector<OddHome> kOddHomes{
    {"Missing", nullptr},
    {"Relative", "relative/home"},
    {"LineFeed", "/tmp/home\n/p:injected"},
    {"LineSeparator", "/tmp/home\u2028/p:injected"},
};

Env homeOf(const OddHome& row) {
  // An empty value takes the variable out of the run's environment.
  return {{"HOME", row.home == nullptr ? "" : row.home}};
}

class AccountHome : public testing::TestWithParam<OddHome> {};

// Run in a mount namespace of its own, with an empty file system over the
// account's home, so that what the launcher writes there is the test's.
TEST_P(AccountHome, StandsInForAnUnusableHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to put a scratch file system over the home";
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  const AnsweringDesk desk(bundle);
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile());
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  const fs::path home = account->pw_dir;
  const ChildResult child = inChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", home.c_str(), "tmpfs", 0, "mode=0700") != 0) {
      throw std::runtime_error("cannot put a scratch file system over the home");
    }
    RunOptions options;
    options.extra = homeOf(GetParam());
    for (const auto& [name, value] : desk.env()) options.extra.emplace(name, value);
    options.cwd = bundle.root();
    const Outcome run = bundle.runWith({opened.string()}, options);
    nlohmann::json seen{{"exit", run.exitStatus}, {"err", run.err}};
    if (const auto record = bundle.clientRecord()) {
      seen["handover"] = handoverArgs(record->handover);
      seen["configHome"] = record->env.contains("XDG_CONFIG_HOME")
                               ? record->env.at("XDG_CONFIG_HOME")
                               : std::string("(unset)");
    }
    return seen.dump();
  });
  ASSERT_TRUE(child.returned) << child.text;
  const auto result = nlohmann::json::parse(child.text);
  EXPECT_EQ(result["exit"], 0) << result.dump();
  const fs::path support = home / "Library/Application Support/Kestrune";
  std::vector<std::string> args = sessionArgsFor();
  const auto fixed = fixedOnTestScreen();
  args.insert(args.end(), fixed.begin(), fixed.end());
  args.push_back(expected::driveArg((home / "Downloads" / expected::kTransferFolderName).string()));
  ASSERT_TRUE(result.contains("handover")) << result.dump();
  EXPECT_EQ(result["handover"].get<std::vector<std::string>>(), args);
  EXPECT_EQ(result["configHome"], support.string());
  EXPECT_FALSE(fs::exists(bundle.root() / "relative")) << "made against the working folder";
}

INSTANTIATE_TEST_SUITE_P(Table, AccountHome, testing::ValuesIn(kOddHomes),
                         [](const auto& info) { return std::string(info.param.name); });

class NoSafeHome : public testing::TestWithParam<OddHome> {};

// A user without an entry in the password database and without a usable
// HOME: there is no path to give the client, and the start alert says so.
TEST_P(NoSafeHome, FileRoadEndsInTheStartAlert) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the launcher as a user of its own";
  Bundle bundle;
  const uid_t user = 40000 + static_cast<uid_t>(getpid() % 20000);
  ASSERT_EQ(getpwuid(user), nullptr);
  giveTo(bundle.root(), user);
  RunOptions options;
  options.extra = homeOf(GetParam());
  options.cwd = bundle.root();
  options.user = user;
  const Outcome run = bundle.runWith({"/nonexistent.rdp"}, options);
  EXPECT_EQ(run.exitStatus, 1);
  // Without HOME and without an account, GLib warns that it finds no home
  // folder when the toolkit is tried; the alert comes last.
  EXPECT_TRUE(run.err.ends_with(headlessAlert(expected::kStartAlert))) << run.err;
  EXPECT_FALSE(bundle.clientRecord());
  EXPECT_FALSE(fs::exists(bundle.root() / "relative"));
  EXPECT_FALSE(fs::exists(bundle.root() / "last.rdp"));
}

INSTANTIATE_TEST_SUITE_P(Table, NoSafeHome, testing::ValuesIn(kOddHomes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::harness
