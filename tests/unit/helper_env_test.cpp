// What each helper program gets of the launcher's environment, and the
// command line the fatal alert keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/helper_env.hpp"
#include "platform/shown_command_line.hpp"

namespace kestrune::platform {
namespace {

using Entries = std::vector<std::string>;

// A launcher's environment as a desktop and a hostile starter may leave it.
const Entries kLaunchersEnvironment{
    "DISPLAY=:0",
    "WAYLAND_DISPLAY=wayland-0",
    "XAUTHORITY=/run/user/1000/xauth",
    "HOME=/home/u",
    "LANG=zh_CN.UTF-8",
    "LC_ALL=zh_CN.UTF-8",
    "LC_MESSAGES=zh_CN.UTF-8",
    "XDG_RUNTIME_DIR=/run/user/1000",
    "XDG_CONFIG_HOME=/home/u/.config",
    "XDG_DATA_DIRS=/usr/share",
    "XDG_CURRENT_DESKTOP=GNOME",
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
    "GTK_THEME=Adwaita:dark",
    "GDK_SCALE=2",
    "GIO_USE_VFS=local",
    "GSETTINGS_BACKEND=dconf",
    "XMODIFIERS=@im=fcitx",
    "PATH=/usr/bin:/bin",
    "BROWSER=firefox",
    "DESKTOP_SESSION=gnome",
    "SSLKEYLOGFILE=/tmp/keys",
    "OPENSSL_CONF=/tmp/evil.cnf",
    "OPENSSL_MODULES=/tmp/modules",
    "OPENSSL_ENGINES=/tmp/engines",
    "SSL_CERT_FILE=/tmp/ca.pem",
    "SSL_CERT_DIR=/tmp/certs",
    "CURL_CA_BUNDLE=/tmp/ca.pem",
    "CURL_HOME=/tmp",
    "LD_PRELOAD=/tmp/evil.so",
    "LD_LIBRARY_PATH=/tmp/lib",
    "LD_AUDIT=/tmp/audit.so",
    "http_proxy=http://proxy:3128",
    "HTTPS_PROXY=http://proxy:3128",
    "KESTRUNE_EXIT_HOOK=/tmp/hook",
    "MALLOC_CHECK_=3",
    "=no name",
    "no equals sign",
};

// Builds the expected result in the order of the environment, not of the names, so comparing with
// it also checks that the helpers' entries keep their order. The "=" is part of the match: LANG
// does not pick up a longer name that begins with it, and the entries with no name or no equals
// sign are never kept.
Entries only(const std::vector<const char*>& names) {
  Entries kept;
  for (const auto& entry : kLaunchersEnvironment) {
    for (const char* name : names) {
      if (entry.starts_with(std::string(name) + "=")) kept.push_back(entry);
    }
  }
  return kept;
}

// The names shared by the alert and the open helper. Their order has no effect, but a name listed
// twice would make only() keep its entry twice.
const std::vector<const char*> kDesktop{"DISPLAY",
                                        "WAYLAND_DISPLAY",
                                        "XAUTHORITY",
                                        "HOME",
                                        "LANG",
                                        "LC_ALL",
                                        "LC_MESSAGES",
                                        "XDG_RUNTIME_DIR",
                                        "XDG_CONFIG_HOME",
                                        "XDG_DATA_DIRS",
                                        "XDG_CURRENT_DESKTOP",
                                        "DBUS_SESSION_BUS_ADDRESS",
                                        "GTK_THEME",
                                        "GDK_SCALE",
                                        "GIO_USE_VFS",
                                        "GSETTINGS_BACKEND",
                                        "XMODIFIERS"};

// Not even HOME, PATH or the proxy settings get through: the expected environment is empty, so one
// more entry of any kind fails the test.
TEST(HelperEnvironment, FetchGetsNothingThatChangesTlsOrLoadsCode) {
  EXPECT_EQ(helperEnvironment(Helper::Fetch, kLaunchersEnvironment), Entries{});
}

// Equality works in both directions: a desktop entry that goes missing fails, and so does an extra
// one such as PATH, LD_PRELOAD or DESKTOP_SESSION.
TEST(HelperEnvironment, AlertGetsTheDisplayLocaleAndDesktopSettings) {
  EXPECT_EQ(helperEnvironment(Helper::Alert, kLaunchersEnvironment), only(kDesktop));
}

TEST(HelperEnvironment, OpenGetsWhatABrowserLaunchNeedsBesides) {
  // A copy, so that the three names added for this helper do not reach the alert's list.
  std::vector<const char*> names(kDesktop);
  names.insert(names.end(), {"PATH", "BROWSER", "DESKTOP_SESSION"});
  EXPECT_EQ(helperEnvironment(Helper::Open, kLaunchersEnvironment), only(names));
}

// The cut falls at the first "?" or "#", so "connect#?t=x" loses the fragment too, while a slash
// before it stays. To be a link, the text must begin with a scheme: a letter, then letters,
// digits, "+", "-" or ".", up to a colon. "1abc:" starts with a digit, and "a?b:c.rdp" has its
// question mark before the colon, so both stay whole. The file scheme is exempt in either case of
// letters.
TEST(ShownCommandLine, LinksLoseTheirQueryAndNothingElseChanges) {
  struct Row {
    std::string arg;
    std::string shown;
  };
  const Row rows[] = {
      {"kestrune://connect?t=AbCdEfGhIjKlMnOpQr", "kestrune://connect"},
      {"KESTRUNE://connect/?t=x&t=y", "KESTRUNE://connect/"},
      {"kestrune:connect?t=x", "kestrune:connect"},
      {"kestrune://connect#?t=x", "kestrune://connect"},
      {"other+scheme.1-a://h?q", "other+scheme.1-a://h"},
      {"kestrune://connect", "kestrune://connect"},
      // not links: paths, file URIs, options
      {"file:///home/u/a?b.rdp", "file:///home/u/a?b.rdp"},
      {"FILE:///home/u/a?b.rdp", "FILE:///home/u/a?b.rdp"},
      {"/home/u/a?b.rdp", "/home/u/a?b.rdp"},
      {"a?b:c.rdp", "a?b:c.rdp"},
      {"1abc:x?y", "1abc:x?y"},
      {":x?y", ":x?y"},
      {"--exited", "--exited"},
      {"", ""},
  };
  for (const Row& row : rows) {
    // The trace names the failing row, as all of them share one assertion.
    SCOPED_TRACE(row.arg);
    // The program's own path goes in as the first entry and must come out unchanged, with the
    // number of entries kept.
    EXPECT_EQ(withoutLinkQueries({"/opt/k/bin/kestrune", row.arg}),
              (Entries{"/opt/k/bin/kestrune", row.shown}));
  }
}

}  // namespace
}  // namespace kestrune::platform
