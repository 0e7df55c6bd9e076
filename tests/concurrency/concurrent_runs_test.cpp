// Forty launchers started at once on the same home folder, each opening a
// connection file of its own (its sign-in dialog answered by the stand-in
// alert program), while a reader keeps looking at the files they share: the
// client's settings file and the copy "last.rdp", which an earlier run left
// and which is never missing. Each client gets the computer of the file its
// own run opened, whichever copy stands at that moment.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "tests/process/answered_file.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

constexpr int kRuns = 40;
constexpr std::size_t kFileSize = 50 * 1024;

std::string hostOf(int index) {
  return "host-" + std::to_string(index) + ".example";
}

// A connection file of about 50 KB that differs from every other one on
// every line, so that a copy torn or mixed from two files would show.
std::string connectionFile(int index) {
  std::string text = "full address:s:" + hostOf(index) + "\n";
  for (int line = 0; text.size() < kFileSize; ++line) {
    text += "remark:s:file " + std::to_string(index) + " line " + std::to_string(line) + " " +
            std::string(40, static_cast<char>('a' + index % 26)) + "\n";
  }
  return text;
}

// Each run has its own record folder and its own Downloads folder (through
// the desktop's user-dirs file), so that each hand-over names its run.
struct LauncherRun {
  fs::path file;
  fs::path record;
  fs::path configHome;
  fs::path downloads;
  Outcome outcome;
};

// The whole content of the file that stood at `path` when it was opened.
std::optional<std::string> readIfPresent(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a reader saw while the launchers ran: how often it found each file,
// and each kind of fault with how often it came and its first sample.
struct Looks {
  int settings = 0;
  int copies = 0;
  std::map<std::string, int> faults;
  std::map<std::string, std::string> samples;

  void fault(const std::string& kind, const std::string& bytes) {
    if (faults[kind]++ == 0) samples[kind] = bytes.substr(0, 300);
  }
};

class ConcurrentRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    desk_ = std::make_unique<AnsweringDesk>(bundle_);
    ASSERT_TRUE(desk_->ready());
    for (int i = 0; i < kRuns; ++i) {
      LauncherRun run;
      const std::string name = "run-" + std::to_string(i);
      run.file = bundle_.root() / "opened" / (name + ".rdp");
      run.record = bundle_.root() / "records" / name;
      run.configHome = bundle_.root() / "config" / name;
      run.downloads = bundle_.home() / ("downloads-" + std::to_string(i));
      writeFile(run.file, connectionFile(i));
      fs::create_directories(run.record);
      writeFile(run.configHome / "user-dirs.dirs",
                "XDG_DOWNLOAD_DIR=\"$HOME/downloads-" + std::to_string(i) + "\"\n");
      contents_.insert(readFile(run.file));
      runs_.push_back(std::move(run));
    }
    // The copy an earlier run left.
    writeFile(bundle_.supportFolder() / "last.rdp", readFile(runs_.front().file));
  }

  // Starts every launcher at once and looks at the shared files until all
  // have ended; `settingsFault` judges one look at the settings file.
  Looks runAll(const std::function<std::string(const std::string&)>& settingsFault) {
    std::atomic<int> running = kRuns;
    std::latch start(kRuns + 1);
    std::vector<std::thread> threads;
    for (LauncherRun& run : runs_) {
      threads.emplace_back([&, &run = run] {
        start.arrive_and_wait();
        Env extra = desk_->env();
        extra["KESTRUNE_STANDIN_RECORD"] = run.record.string();
        extra["XDG_CONFIG_HOME"] = run.configHome.string();
        run.outcome = bundle_.run({run.file.string()}, extra);
        --running;
      });
    }
    Looks looks;
    start.arrive_and_wait();
    const fs::path copy = bundle_.supportFolder() / "last.rdp";
    while (running > 0) {
      if (const auto bytes = readIfPresent(bundle_.settingsFile())) {
        ++looks.settings;
        if (auto fault = settingsFault(*bytes); !fault.empty()) looks.fault(fault, *bytes);
      }
      // Every copy succeeds and replaces the one before in one step, so the
      // file is always there, and always one of the files whole.
      if (const auto bytes = readIfPresent(copy)) {
        ++looks.copies;
        if (!contents_.contains(*bytes)) looks.fault("last.rdp is no opened file whole", *bytes);
      } else {
        looks.fault("last.rdp is missing", "");
      }
    }
    for (auto& thread : threads) thread.join();
    return looks;
  }

  void expectEachClientGotItsOwnHandover() const {
    const fs::path copy = bundle_.supportFolder() / "last.rdp";
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      const LauncherRun& run = runs_[i];
      SCOPED_TRACE(run.file.filename().string());
      EXPECT_EQ(run.outcome.exitStatus, 0) << run.outcome.err;
      const auto record = clientRecordIn(run.record);
      ASSERT_TRUE(record);
      ASSERT_EQ(record->argv.size(), 2u);
      EXPECT_TRUE(record->ended);
      const auto args = handoverArgs(record->handover);
      ASSERT_EQ(args.size(), 16u) << record->handover;
      // The computer of the file this run opened, named in its own dialog.
      const std::string host = hostOf(static_cast<int>(i));
      EXPECT_EQ(args.front(), "/v:" + host + ":3389");
      const auto shown = nlohmann::json::parse(readFile(run.record / "login.json"), nullptr, false);
      EXPECT_NE(shown.value("body", "").find("远程电脑：" + host + ":3389"), std::string::npos);
      EXPECT_EQ(args.back(),
                expected::driveArg((run.downloads / expected::kTransferFolderName).string()));
      EXPECT_EQ(record->env.at("KESTRUNE_STANDIN_RECORD"), run.record.string());
    }
    EXPECT_TRUE(contents_.contains(readFile(copy))) << "last.rdp is none of the opened files";
  }

  Bundle bundle_;
  std::unique_ptr<AnsweringDesk> desk_;
  std::vector<LauncherRun> runs_;
  std::set<std::string> contents_;
};

// The fault in one look at the settings file, or nothing: valid JSON, an
// object, the two members with the launcher's values, and `kept` unchanged.
std::string settingsFault(const std::string& bytes, const nlohmann::json& kept) {
  const auto json = nlohmann::json::parse(bytes, nullptr, false);
  if (!json.is_object()) return "settings not a JSON object";
  if (json.value("SDL_ConnectionDialog", true) != false ||
      !json.contains("UseLocalMouseScrollDirection")) {
    return "settings without both members";
  }
  for (const auto& [key, value] : kept.items()) {
    if (!json.contains(key) || json.at(key) != value) return "settings member " + key + " lost";
  }
  return "";
}

TEST_F(ConcurrentRuns, EveryLookFindsWholeFilesAndEveryClientItsOwnHandover) {
  const Looks looks = runAll(
      [](const std::string& bytes) { return settingsFault(bytes, nlohmann::json::object()); });
  EXPECT_EQ(looks.faults, (std::map<std::string, int>{})) << testing::PrintToString(looks.samples);
  EXPECT_GT(looks.settings, 0) << "the reader never saw the settings file";
  EXPECT_GT(looks.copies, 0) << "the reader never saw last.rdp";
  expectEachClientGotItsOwnHandover();
  const auto settings = nlohmann::json::parse(readFile(bundle_.settingsFile()));
  EXPECT_EQ(settings, (nlohmann::json{{"SDL_ConnectionDialog", false},
                                      {"UseLocalMouseScrollDirection", true}}));
}

TEST_F(ConcurrentRuns, OtherMembersOfAPrefilledSettingsFileAreKept) {
  // Written by another writer, compact and with the dialog on, so that
  // every run rewrites it.
  const nlohmann::json kept{{"Theme", "dark"},
                            {"UseLocalMouseScrollDirection", false},
                            {"Recent", {"a.example", "b.example"}},
                            {"Window", {{"width", 1024}, {"height", 768}}}};
  nlohmann::json prefilled = kept;
  prefilled["SDL_ConnectionDialog"] = true;
  writeFile(bundle_.settingsFile(), prefilled.dump());

  const Looks looks = runAll([&](const std::string& bytes) {
    // The prefilled file itself may still be there on the first looks.
    if (bytes == prefilled.dump()) return std::string();
    return settingsFault(bytes, kept);
  });
  EXPECT_EQ(looks.faults, (std::map<std::string, int>{})) << testing::PrintToString(looks.samples);
  expectEachClientGotItsOwnHandover();
  nlohmann::json expected = kept;
  expected["SDL_ConnectionDialog"] = false;
  EXPECT_EQ(nlohmann::json::parse(readFile(bundle_.settingsFile())), expected);
}

}  // namespace
}  // namespace kestrune::harness
