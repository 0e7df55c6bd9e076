// The hand-over's size limit, and a pipe that cannot hold the hand-over: the
// launcher must end in the start alert rather than wait for a reader that
// only exists after the exec.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

// The hand-over of a connect link: the details' password is the argument
// that grows.
const std::string kHost = "192.0.2.7";

std::string linkWithToken() {
  return "kestrune://connect?t=abcdefghijklmnopqrst";
}

// Every argument but the password's, each with its line feed.
std::string handoverAround(const Bundle& bundle, const std::string& password) {
  std::string text = "/v:" + kHost + ":3389\n/u:u\n/p:" + password + "\n";
  for (const auto& arg : expected::kFixedHeadless) text += arg + "\n";
  text += expected::driveArg((bundle.downloads() / expected::kTransferFolderName).string()) + "\n";
  return text;
}

// A password that makes the hand-over exactly `total` bytes long; with
// `wide`, made of three-byte characters as far as it can be.
std::string passwordForHandoverOf(const Bundle& bundle, std::size_t total, bool wide) {
  std::size_t filler = total - handoverAround(bundle, "").size();
  std::string password;
  if (wide) {
    for (; filler >= 3; filler -= 3) password += "远";
  }
  password.append(filler, 'k');
  return password;
}

// The API double answering with details that hold `password`.
std::unique_ptr<ApiServer> apiWith(const std::string& password) {
  const nlohmann::json details{
      {"host", kHost}, {"port", 3389}, {"username", "u"}, {"password", password}};
  return std::make_unique<ApiServer>(std::vector<std::string>{"--body", details.dump()});
}

Bundle bundleFor(const ApiServer& api) {
  return Bundle(Bundle::infoWith(
      {{"KestruneWeb", "https://kestrune.example/"}, {"KestruneAPI", api.base()}}));
}

struct LimitCase {
  const char* name;
  std::size_t bytes;
  bool wide;
  bool starts;
};

void PrintTo(const LimitCase& row, std::ostream* out) {
  *out << row.name;
}

class HandoverLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(HandoverLimit, CountsUtf8Bytes) {
  // The folders do not depend on the password: a first bundle measures.
  const Bundle measure;
  const std::string password = passwordForHandoverOf(measure, GetParam().bytes, GetParam().wide);
  const auto api = apiWith(password);
  const Bundle bundle = bundleFor(*api);
  const std::string text = handoverAround(bundle, password);
  ASSERT_EQ(text.size(), GetParam().bytes);
  RunOptions options;
  options.timeout = 20s;
  const Outcome run = bundle.runWith({linkWithToken()}, options);
  ASSERT_FALSE(run.timedOut);
  const auto record = bundle.clientRecord();
  if (GetParam().starts) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->handover, text);
    EXPECT_TRUE(record->ended);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, headlessAlert(expected::kStartAlert));
    EXPECT_FALSE(record);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HandoverLimit,
                         testing::Values(LimitCase{"Exactly60000", 60000, false, true},
                                         LimitCase{"OneByteOver", 60001, false, false},
                                         // About 20000 characters, 60000 bytes: the bytes count.
                                         LimitCase{"WideExactly60000", 60000, true, true},
                                         LimitCase{"WideTwoBytesOver", 60002, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a pipe that holds less than the hand-over -------------------------------

// An unprivileged user over the kernel's soft limit of pipe pages gets small
// pipes (two pages) that it may not enlarge. This process, running as that
// user, holds enlarged pipes until the user is over the limit, for as long as
// it lives.
class PipePageHog {
 public:
  explicit PipePageHog(uid_t user) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      hog(user, ready[1]);
      _exit(0);
    }
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char answer = 'x';
    if (poll(&wait, 1, 10'000) == 1 && read(ready[0], &answer, 1) == 1) ready_ = answer == 'r';
    close(ready[0]);
  }
  ~PipePageHog() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  PipePageHog(const PipePageHog&) = delete;
  PipePageHog& operator=(const PipePageHog&) = delete;

  bool ready() const { return ready_; }

 private:
  static void hog(uid_t user, int report) {
    char answer = 'x';
    if (setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0) {
      int ends[2];
      // Enlarge pipes until the kernel refuses, then make pipes until one
      // comes out small: from then on every new pipe of the user does.
      while (pipe(ends) == 0 && fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) > 0) {
      }
      for (int i = 0; i < 100000 && pipe(ends) == 0; ++i) {
        if (fcntl(ends[1], F_GETPIPE_SZ) < 60000) {
          answer = 'r';
          break;
        }
      }
    }
    if (write(report, &answer, 1) != 1 || answer != 'r') return;
    pause();
  }

  pid_t pid_ = -1;
  bool ready_ = false;
};

long pipeUserPagesSoft() {
  const std::string text = readFile("/proc/sys/fs/pipe-user-pages-soft");
  return text.empty() ? -1 : std::stol(text);
}

class SmallPipe : public testing::Test {
 protected:
  SmallPipe() : api_(apiWith("pw")), bundle_(bundleFor(*api_)) {}

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the launcher as a user of its own";
    if (pipeUserPagesSoft() <= 0) GTEST_SKIP() << "the kernel sets no soft limit on pipe pages";
    // A user id of this test alone, so that no other process shares its
    // pipe accounting.
    user_ = bundle_.giveToOwnUser();
    hog_.emplace(user_);
    if (!hog_->ready()) GTEST_SKIP() << "could not bring a user over the pipe page limit";
  }

  Outcome runAsUser(const Env& extra) const {
    RunOptions options;
    options.extra = extra;
    options.user = user_;
    options.timeout = 20s;
    return bundle_.runWith({linkWithToken()}, options);
  }

  std::unique_ptr<ApiServer> api_;
  Bundle bundle_;
  uid_t user_ = 0;
  std::optional<PipePageHog> hog_;
};

TEST_F(SmallPipe, AHandoverItCannotHoldEndsInTheStartAlert) {
  // 20000 bytes: more than the two pages such a pipe has.
  api_ = apiWith(passwordForHandoverOf(bundle_, 20000, false));
  writeFile(bundle_.root() / "Info.json",
            Bundle::infoWith(
                {{"KestruneWeb", "https://kestrune.example/"}, {"KestruneAPI", api_->base()}}));
  const Outcome run = runAsUser({});
  ASSERT_FALSE(run.timedOut) << "the launcher waited for a reader";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kStartAlert));
  EXPECT_FALSE(bundle_.clientRecord());
}

TEST_F(SmallPipe, AHandoverThatFitsStillStartsTheClient) {
  const Outcome run = runAsUser({});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle_.clientRecord();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->ended);
  EXPECT_EQ(record->handover, handoverAround(bundle_, "pw"));
}

}  // namespace
}  // namespace kestrune::harness
