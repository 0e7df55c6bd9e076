// The run mode chosen from the command line, and the no-link fallback one
// second after a launch without a link or file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "answered_file.hpp"
#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

// The fallback waits one second from the launch; the test's clock starts
// before the launcher's, so the run can never be shorter than that.
constexpr auto kFallbackDelay = 1000ms;

// ---- run modes ------------------------------------------------------------

enum class Mode {
  ExitReport,  // the report for status 5
  Fallback,    // launcher mode without an open event: the no-link alert
  FileRoad,    // launcher mode with an open event: the file road, whose
               // (missing) file names no computer
};

struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  Mode mode;
};

void PrintTo(const ModeCase& row, std::ostream* out) {
  *out << row.name;
}

class RunMode : public testing::TestWithParam<ModeCase> {};

TEST_P(RunMode, CommandLineChoosesTheMode) {
  // No Info.json: a fallback in launcher mode ends in the alert.
  Bundle bundle(std::nullopt);
  RunOptions options;
  options.cwd = bundle.root();
  const Outcome run = bundle.runWith(GetParam().args, options);
  ASSERT_FALSE(run.timedOut);
  switch (GetParam().mode) {
    case Mode::ExitReport:
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, headlessAlert(expected::kTakenOver));
      EXPECT_FALSE(bundle.clientRecord());
      break;
    case Mode::Fallback:
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, headlessAlert(expected::kNoLinkAlert));
      EXPECT_GE(run.elapsed, kFallbackDelay);
      EXPECT_FALSE(bundle.clientRecord());
      break;
    case Mode::FileRoad:
      // The arguments that do not begin with "-" are the open event; the
      // first of them names a missing file in the working folder, at once.
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, headlessAlert(expected::kNoComputerAlert));
      EXPECT_LT(run.elapsed, kFallbackDelay);
      EXPECT_FALSE(bundle.clientRecord());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunMode,
    testing::Values(ModeCase{"ExitedAndStatus", {"--exited", "5"}, Mode::ExitReport},
                    ModeCase{"ExitedAlone", {"--exited"}, Mode::Fallback},
                    ModeCase{"StatusAfterEquals", {"--exited=5"}, Mode::Fallback},
                    ModeCase{"OneArgumentMore", {"--exited", "5", "x"}, Mode::FileRoad},
                    ModeCase{"ExitedNotFirst", {"x", "--exited", "5"}, Mode::FileRoad},
                    ModeCase{"UpperCase", {"--EXITED", "5"}, Mode::FileRoad},
                    ModeCase{"MixedCase", {"--Exited", "5"}, Mode::FileRoad},
                    // Only the options alone print; nothing else that begins
                    // with "-" is one.
                    ModeCase{"HelpAndAFile", {"--help", "x"}, Mode::FileRoad},
                    ModeCase{"VersionAndAFile", {"x", "--version"}, Mode::FileRoad},
                    ModeCase{"HelpUpperCase", {"--HELP"}, Mode::Fallback},
                    ModeCase{"SingleDashHelp", {"-help"}, Mode::Fallback},
                    ModeCase{"VersionAfterEquals", {"--version=1"}, Mode::Fallback},
                    ModeCase{"ShortVersion", {"-v"}, Mode::Fallback},
                    ModeCase{"HelpTwice", {"-h", "-h"}, Mode::Fallback}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the usage and the version ------------------------------------------------

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  const std::string* printed;
};

void PrintTo(const OptionCase& row, std::ostream* out) {
  *out << row.name;
}

class PrintingOption : public testing::TestWithParam<OptionCase> {};

// Printed at once on standard output; nothing opens, nothing starts.
TEST_P(PrintingOption, PrintsAndEndsWithStatusZero) {
  Bundle bundle;
  const Outcome run = bundle.run(GetParam().args);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, *GetParam().printed);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.elapsed, kFallbackDelay);
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(Table, PrintingOption,
                         testing::Values(OptionCase{"Help", {"--help"}, &expected::kUsage},
                                         OptionCase{"ShortHelp", {"-h"}, &expected::kUsage},
                                         OptionCase{"Version", {"--version"}, &expected::kVersion}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the no-link fallback: the alert ---------------------------------------

struct NoWebsiteCase {
  const char* name;
  std::optional<std::string> info;  // Info.json; nothing: no file
};

void PrintTo(const NoWebsiteCase& row, std::ostream* out) {
  *out << row.name;
}

class NoUsableWebsite : public testing::TestWithParam<NoWebsiteCase> {};

TEST_P(NoUsableWebsite, AlertAfterOneSecond) {
  Bundle bundle(GetParam().info);
  const Outcome run = bundle.run({});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kNoLinkAlert));
  EXPECT_EQ(run.out, "");
  EXPECT_GE(run.elapsed, kFallbackDelay);
  EXPECT_LT(run.elapsed, 10s);
}

std::string webIs(const nlohmann::json& value) {
  return Bundle::infoWith({{"KestruneWeb", value}, {"KestruneAPI", "http://127.0.0.1:9"}});
}

// `info` padded with blanks to `size` bytes.
std::string paddedTo(std::string info, std::size_t size) {
  info.append(size - info.size(), ' ');
  return info;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoUsableWebsite,
    testing::Values(
        NoWebsiteCase{"Absent", Bundle::infoWith({{"KestruneAPI", "http://127.0.0.1:9"}})},
        NoWebsiteCase{"Number", webIs(5)}, NoWebsiteCase{"Boolean", webIs(true)},
        NoWebsiteCase{"Empty", webIs("")}, NoWebsiteCase{"BareHost", webIs("host.example")},
        NoWebsiteCase{"Ftp", webIs("ftp://x")},
        NoWebsiteCase{"NotAnAddress", webIs("ht tps://x.example/")},
        NoWebsiteCase{"SchemeOnly", webIs("https")}, NoWebsiteCase{"NoInfoFile", std::nullopt},
        NoWebsiteCase{"MalformedInfo", std::string("{\"KestruneWeb\": \"https://x.example/\"")},
        NoWebsiteCase{"InfoIsArray", std::string("[\"https://x.example/\"]")},
        // A usable website in a file one byte over the 1 MiB that Info.json
        // may hold.
        NoWebsiteCase{"InfoOneByteOverTheSizeLimit",
                      paddedTo(webIs("https://x.example/"), 1024 * 1024 + 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the no-link fallback: the browser -------------------------------------

// A desktop browser in the bundle's home that writes the address it was
// given to a file: the default for http and https links.
class FakeBrowser {
 public:
  explicit FakeBrowser(const Bundle& bundle,
                       const std::vector<std::string>& schemes = {"https", "http"})
      : received_(bundle.root() / "browser-received") {
    const fs::path script = bundle.root() / "fake-browser.sh";
    writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + received_.string() + ".part' && mv '" +
                          received_.string() + ".part' '" + received_.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    std::string types;
    std::string defaults = "[Default Applications]\n";
    for (const std::string& scheme : schemes) {
      types += "x-scheme-handler/" + scheme + ";";
      defaults += "x-scheme-handler/" + scheme + "=fake-browser.desktop\n";
    }
    writeFile(bundle.home() / ".local/share/applications/fake-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + script.string() +
                  " %u\nMimeType=" + types + "\n");
    writeFile(bundle.home() / ".config/mimeapps.list", defaults);
  }

  // The address the browser received, waiting up to `timeout` for it.
  std::optional<std::string> received(std::chrono::milliseconds timeout = 10s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(received_)) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return readFile(received_);
  }

 private:
  fs::path received_;
};

class UsableWebsite : public testing::TestWithParam<std::string> {};

TEST_P(UsableWebsite, DefaultBrowserReceivesItAfterOneSecond) {
  Bundle bundle(webIs(GetParam()));
  const FakeBrowser browser(bundle);
  const Outcome run = bundle.run({});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GE(run.elapsed, kFallbackDelay);
  EXPECT_EQ(browser.received(), GetParam());
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(Table, UsableWebsite,
                         testing::Values("https://kestrune.example/",
                                         "http://kestrune.example/home?a=1"),
                         [](const auto& info) { return info.index == 0 ? "Https" : "Http"; });

// The scheme test is a prefix test: a scheme that begins with "http" passes
// too, and goes to the desktop's handler for it.
TEST(UsableWebsite, AnySchemeBeginningWithHttpIsHandedOnWithoutAlert) {
  Bundle bundle(webIs("httpx://kestrune.example/"));
  const FakeBrowser browser(bundle, {"httpx"});
  const Outcome run = bundle.run({});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GE(run.elapsed, kFallbackDelay);
  EXPECT_EQ(browser.received(), "httpx://kestrune.example/");
}

// ---- the no-link fallback: no browser opens ---------------------------------

// The desktop has no browser for the address, or the one it names cannot be
// started: the alert gives the address, the failure goes to standard error,
// and the run ends with status 1.
struct NoBrowserCase {
  const char* name;
  const char* website;
  // The handler's desktop entry in the user's data folder; none: no handler.
  std::optional<std::string> handler;
};

void PrintTo(const NoBrowserCase& row, std::ostream* out) {
  *out << row.name;
}

class NoBrowser : public testing::TestWithParam<NoBrowserCase> {};

TEST_P(NoBrowser, AlertGivesTheAddressAndTheRunEndsWithStatusOne) {
  Bundle bundle(webIs(GetParam().website));
  const fs::path data = bundle.root() / "data";
  fs::create_directories(data);
  if (GetParam().handler) {
    writeFile(bundle.home() / ".local/share/applications/browser.desktop", *GetParam().handler);
    writeFile(bundle.home() / ".config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
  }
  // Nothing of the system's: no browser but the one the case names.
  const Outcome run =
      bundle.run({}, {{"XDG_DATA_DIRS", data.string()}, {"XDG_CONFIG_DIRS", data.string()}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_GE(run.elapsed, kFallbackDelay);
  const std::string alert = headlessAlert(expected::noBrowserAlert(GetParam().website));
  ASSERT_GE(run.err.size(), alert.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - alert.size()), alert);
  // Before the alert, the failure itself.
  const std::string failure = run.err.substr(0, run.err.size() - alert.size());
  EXPECT_TRUE(
      failure.starts_with(std::string("kestrune-open: cannot open ") + GetParam().website + ": "))
      << failure;
  EXPECT_TRUE(failure.ends_with("\nkestrune: the website could not be opened in a browser\n"))
      << failure;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoBrowser,
    testing::Values(NoBrowserCase{"NoHandler", "https://kestrune.example/", std::nullopt},
                    NoBrowserCase{"HandlerCannotStart", "https://kestrune.example/my?a=1",
                                  std::string("[Desktop Entry]\nType=Application\nName=Gone\n"
                                              "Exec=/nonexistent/browser %u\n"
                                              "MimeType=x-scheme-handler/https;\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an open event in time: the fallback does nothing -----------------------

TEST(FallbackAfterOpenEvent, AFileStartsTheClientAndTheBrowserIsNotOpened) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  const FakeBrowser browser(bundle);
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile());
  const Outcome run = runAnswered(bundle, {opened.string()}, {{"KESTRUNE_STANDIN_EXIT", "0"}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(bundle.clientRecord());
  // Past the second at which the fallback would have opened the website.
  EXPECT_FALSE(browser.received(1500ms));
}

}  // namespace
}  // namespace kestrune::harness
