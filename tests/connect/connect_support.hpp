// Shared pieces of the connect-link process tests: links, answers, bundles
// pointed at an API, certificates, and children run in namespaces of their
// own.
#pragma once

#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/process/child.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::connect_test {

using harness::Bundle;
using harness::Outcome;
namespace fs = std::filesystem;

using harness::expected::kConfigAlert;
using harness::expected::kContentAlert;
using harness::expected::kDetailsAlert;
using harness::expected::kLinkAlert;
using harness::expected::kProxyVariables;
using harness::expected::kRefusalAlert;
using harness::expected::kStartAlert;
using harness::expected::kUnreachableAlert;
using harness::expected::kWarningBody;

// A valid token of `length` characters, cycling through the whole alphabet.
std::string token(std::size_t length);

std::string linkFor(const std::string& token);

// A status-200 answer whose details pass every check; the host defaults to a
// loopback address, whose route never leaves through a tunnel.
nlohmann::json goodDetails(const std::string& host = "127.0.0.2");

// A bundle whose Info.json names `api` as the API base address.
Bundle bundleFor(const std::string& api);

// The fixed arguments of a headless run in `bundle`.
std::vector<std::string> headlessFixedArgs(const Bundle& bundle);

// A port on 127.0.0.1 on which nothing listens.
int deadPort();

// The token that a recorded request carried in its body, or "".
std::string tokenOf(const nlohmann::json& request);

// Runs a shell command; true when it exits with status 0.
bool shell(const std::string& command);

// A certificate and key made with openssl in `folder`. With `ca`, the
// certificate is signed by that CA; else it is self-signed.
struct Certificate {
  fs::path cert;
  fs::path key;
};
Certificate makeCa(const fs::path& folder);
Certificate makeServerCert(const fs::path& folder, const std::string& name,
                           const std::string& subjectAltName, const std::optional<Certificate>& ca,
                           bool expired = false);

// Runs `body` in a forked child after unshare(`flags`) and answers what it
// returned; {"error": …} when it threw or died. With CLONE_NEWNS the child's
// mounts are made private first, so that nothing reaches the system's.
nlohmann::json inNamespaces(int flags, const std::function<nlohmann::json()>& body);

// What one launcher run left, as JSON that crosses the child boundary.
nlohmann::json describe(const Outcome& run, const Bundle& bundle);

// In a new network namespace: brings lo up and makes a veth pair whose first
// end is `name`, holding 192.0.2.1/24 and 2001:db8::1/64.
void makeInterface(const std::string& name);

// "" when the test may run; else the reason to skip.
std::string rootSkipReason();

// One way of answering the network warning, and whether the client then
// starts.
struct WarningAnswer {
  const char* name;
  std::vector<std::string> keys;  // as xdotool's key command takes them
  bool connects;
};
void PrintTo(const WarningAnswer& row, std::ostream* out);

// Return, Escape, and Tab then Return (the second button, "先不连").
extern const std::vector<WarningAnswer> kWarningAnswers;

// Checks what a run answered with `answer` left (`describe` and the number
// of warning windows seen): one window, no time-out, status 0, no warning on
// standard error, and the client started exactly when the answer connects.
void expectWarningAnswered(const nlohmann::json& result, const WarningAnswer& answer);

// Waits (10 s at most) until the bundle's alert program waits for input:
// its window is mapped and can take keys by then, so keys typed earlier are
// not lost on a busy machine.
void awaitIdleAlert(const Bundle& bundle);

// True while the run of `running` has not ended; waits a moment first.
bool stillRunning(const std::future<Outcome>& running);

// Runs `body` in a mount namespace of its own, in which the system's CA
// bundle is replaced by `ca` alone; the system's own file is not touched.
nlohmann::json trusting(const Certificate& ca, const std::function<nlohmann::json()>& body);

// "" when `trusting` can run here; else the reason to skip.
std::string trustSkipReason();

}  // namespace kestrune::connect_test
