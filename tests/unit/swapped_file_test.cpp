// A file swapped for another between the look at it and its open: a FIFO
// put there is never read and its open never waits for a writer; a regular
// file renamed there (as another launcher replaces the settings file) is
// read, whole, as the file now at the path. The swap happens at a known point: this program's own
// stat() runs the system's, then puts the prepared entry in place.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "tests/process/harness.hpp"

namespace {

// The path whose next stat() swaps `replacement` in, once.
std::string swapPath;
std::string swapReplacement;

}  // namespace

extern "C" int stat(const char* path, struct stat* info) noexcept {
  using Stat = int (*)(const char*, struct stat*);
  static const auto real = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
  const int result = real(path, info);
  if (!swapPath.empty() && swapPath == path) {
    std::rename(swapReplacement.c_str(), path);
    swapPath.clear();
  }
  return result;
}

namespace kestrune::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Swap {
  const char* name;
  void (*make)(const fs::path& at);  // makes what is swapped in
  std::optional<std::string> read;   // what the read gives; nothing: unreadable
};

void PrintTo(const Swap& row, std::ostream* out) {
  *out << row.name;
}

class SwappedAfterTheStat : public ::testing::TestWithParam<Swap> {};

// The read runs in a child, so that an open that waits ends the child and
// not the test.
TEST_P(SwappedAfterTheStat, ReadsOnlyARegularFileAndNeverWaits) {
  harness::TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  const fs::path replacement = dir.path() / "replacement";
  harness::writeFile(file, R"({"KestruneAPI": "https://api.example"})");
  GetParam().make(replacement);
  ASSERT_TRUE(readFile(file.string(), 1024)) << "the file as it is reads whole";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    swapPath = file.string();
    swapReplacement = replacement.string();
    const auto read = readFile(file.string(), 1024);
    _exit(swapPath.empty() ? (read == GetParam().read ? 0 : 1) : 2);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the read waited for a writer";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "no swap happened";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read gave something else";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwappedAfterTheStat,
    ::testing::Values(Swap{"Fifo",
                           [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
                           std::nullopt},
                      Swap{"RenamedFile",
                           [](const fs::path& at) { harness::writeFile(at, R"({"other": 1})"); },
                           R"({"other": 1})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::platform
