/*
 * Builds the inputs and surroundings of the connect tests: links and details, certificates,
 * namespaces and interfaces, and it watches the alert program while a run is under way. Work that
 * changes mounts or the network goes through inNamespaces, which runs a function in a child
 * process and brings its result back as JSON; trusting adds a mount of the test's CA to that.
 * describe puts a run into the same JSON form, so the checks can be made in the parent. The skip
 * reasons are to be asked for before such work starts.
 */
#include "connect_support.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/dialog/private_display.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace kestrune::connect_test {

// Repeats the alphabet as often as needed: 20 gives "a" to "t", 64 the whole alphabet once, and 70
// starts again with six more. The same length gives the same token, and zero gives an empty one.
std::string token(std::size_t length) {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(kAlphabet[i % kAlphabet.size()]);
  return text;
}

// The token goes in without percent-encoding, which suits the characters that token() produces.
std::string linkFor(const std::string& token) {
  return "kestrune://connect?t=" + token;
}

// The values include a backslash, a space, a comma, quotes and Chinese text, so an error in
// escaping on the way to the client changes them visibly. The port is a number, not text.
nlohmann::json goodDetails(const std::string& host) {
  return {{"host", host},
          {"port", 3390},
          {"username", "OFFICE\\li.lei"},
          {"password", "pa ss,\"word\"中文"},
          {"name", "办公室电脑"}};
}

Bundle bundleFor(const std::string& api) {
  return Bundle(
      Bundle::infoWith({{"KestruneWeb", "https://kestrune.example/"}, {"KestruneAPI", api}}));
}

// The drive argument depends on the bundle's own download folder, so it is added last to a copy of
// the fixed list.
std::vector<std::string> headlessFixedArgs(const Bundle& bundle) {
  using namespace harness::expected;
  std::vector<std::string> args = kFixedHeadless;
  args.push_back(driveArg((bundle.downloads() / kTransferFolderName).string()));
  return args;
}

int deadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which makes bind choose a free one; getsockname then reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("cannot find a free port");
  }
  // The socket was never put into the listening state, so connections to this port are refused
  // both before and after the close.
  close(fd);
  return ntohs(address.sin_port);
}

// The last argument of parse turns exceptions off: a body that is no JSON gives a discarded value,
// which is no object, and the result is an empty string.
std::string tokenOf(const nlohmann::json& request) {
  const auto body = nlohmann::json::parse(request.value("body", ""), nullptr, false);
  return body.is_object() ? body.value("token", "") : "";
}

bool shell(const std::string& command) {
  // The parentheses make the redirection cover a whole command list, and the path includes the
  // sbin folders, where ip may live. The command reaches the shell as written, so callers pass
  // words that need no quoting.
  const std::string quiet = "PATH=/usr/sbin:/sbin:/usr/bin:/bin; (" + command + ") >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

Certificate makeCa(const fs::path& folder) {
  Certificate ca{folder / "ca.pem", folder / "ca.key"};
  // -nodes leaves the key unencrypted, since a passphrase prompt would stop the unattended run.
  if (!shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=KestruneTestCA"
             " -keyout " +
             ca.key.string() + " -out " + ca.cert.string())) {
    throw std::runtime_error("openssl could not make the CA");
  }
  return ca;
}

namespace {

// A certificate whose validity ended long ago, signed by `ca` (or by its own
// key). `openssl ca` takes the dates as written on every OpenSSL release;
// `x509 -days -1` is refused from OpenSSL 3.5 on.
bool signExpired(const fs::path& folder, const std::string& name, const std::string& subjectAltName,
                 const std::optional<Certificate>& ca, const Certificate& made) {
  // The bookkeeping of openssl ca gets a folder named after the certificate, so two expired ones
  // in the same folder do not share it.
  const fs::path base = folder / (name + "-expired");
  const fs::path request = base.string() + ".csr";
  const fs::path extensions = base.string() + ".ext";
  const fs::path config = base.string() + ".cnf";
  fs::create_directories(base);
  // openssl ca needs its database to exist, even if empty, and a first serial number to count
  // from.
  harness::writeFile(base / "index.txt", "");
  harness::writeFile(base / "serial", "01\n");
  harness::writeFile(extensions, "subjectAltName=" + subjectAltName + "\n");
  // The policy asks for a common name and nothing else, because the requests made below carry just
  // that in their subject.
  harness::writeFile(
      config, "[ca]\ndefault_ca = expired\n[expired]\ndatabase = " + (base / "index.txt").string() +
                  "\nserial = " + (base / "serial").string() +
                  "\nnew_certs_dir = " + base.string() +
                  "\ndefault_md = sha256\npolicy = any\n[any]\n"
                  "commonName = supplied\n");
  // Without a CA the request is signed with its own key, which the first command below writes
  // before the second reads it.
  const std::string signer = ca ? " -cert " + ca->cert.string() + " -keyfile " + ca->key.string()
                                : " -selfsign -keyfile " + made.key.string();
  // The validity is one day in January 2000. The second command runs if the first succeeded, as it
  // reads the request made there.
  return shell("openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " +
               made.key.string() + " -out " + request.string()) &&
         shell("openssl ca -batch -notext -config " + config.string() + signer +
               " -startdate 20000101000000Z -enddate 20000102000000Z -extfile " +
               extensions.string() + " -in " + request.string() + " -out " + made.cert.string());
}

}  // namespace

Certificate makeServerCert(const fs::path& folder, const std::string& name,
                           const std::string& subjectAltName, const std::optional<Certificate>& ca,
                           bool expired) {
  Certificate made{folder / (name + ".pem"), folder / (name + ".key")};
  const std::string subject = " -subj /CN=" + name;
  const std::string days = " -days 2";
  bool ok = false;
  // Checked before the CA because signExpired handles both the signed and the self-signed case.
  if (expired) {
    ok = signExpired(folder, name, subjectAltName, ca, made);
  } else if (!ca) {
    ok = shell("openssl req -x509 -newkey rsa:2048 -nodes" + days + subject + " -addext " +
               "subjectAltName=" + subjectAltName + " -keyout " + made.key.string() + " -out " +
               made.cert.string());
  } else {
    const fs::path request = folder / (name + ".csr");
    const fs::path extensions = folder / (name + ".ext");
    // x509 -req does not take extensions over from the request by default, so the alternative name
    // is given in a file at signing.
    harness::writeFile(extensions, "subjectAltName=" + subjectAltName + "\n");
    ok = shell("openssl req -newkey rsa:2048 -nodes" + subject + " -keyout " + made.key.string() +
               " -out " + request.string()) &&
         shell("openssl x509 -req -in " + request.string() + " -CA " + ca->cert.string() +
               " -CAkey " + ca->key.string() + " -CAcreateserial" + days + " -extfile " +
               extensions.string() + " -out " + made.cert.string());
  }
  if (!ok) throw std::runtime_error("openssl could not make the certificate " + name);
  return made;
}

// Leaving the old namespaces happens in the child, so the test process keeps its own mounts and
// network for the tests that follow.
nlohmann::json inNamespaces(int flags, const std::function<nlohmann::json()>& body) {
  const harness::ChildResult child = harness::inChild([&] {
    if (unshare(flags) != 0) throw std::runtime_error("unshare failed");
    // Mounts may be shared with the namespace they were copied from. Made private first, those
    // that body adds do not spread back to the system.
    if ((flags & CLONE_NEWNS) != 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      throw std::runtime_error("cannot make the mounts private");
    }
    // Captured output may hold bytes that are not UTF-8, for which dump would throw; here they are
    // replaced.
    return body().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
  // Both kinds of failure, a child that did not return and text that cannot be parsed, end in an
  // object with "error", which callers check first.
  if (!child.returned)
    return {{"error", child.text.empty() ? std::string("the child died") : child.text}};
  auto result = nlohmann::json::parse(child.text, nullptr, false);
  if (result.is_discarded()) return {{"error", "the child died"}};
  return result;
}

nlohmann::json describe(const Outcome& run, const Bundle& bundle) {
  nlohmann::json result{{"exit", run.exitStatus}, {"timedOut", run.timedOut}, {"err", run.err}};
  // "handover" is present only if the client was started, so callers test for the key itself.
  if (const auto record = bundle.clientRecord()) {
    result["handover"] = harness::handoverArgs(record->handover);
  }
  return result;
}

void makeInterface(const std::string& name) {
  // The two ends of a veth pair need different names: for kpeer0 the peer is kpeer1, for any other
  // name it is kpeer0.
  const std::string peer = name == "kpeer0" ? "kpeer1" : "kpeer0";
  // The steps build on each other and stop at the first failure. nodad makes the IPv6 address
  // usable at once, without duplicate address detection. The peer is brought up too, since a veth
  // end has a carrier only while both are up.
  const bool ok = shell("ip link set lo up") &&
                  shell("ip link add " + name + " type veth peer name " + peer) &&
                  shell("ip addr add 192.0.2.1/24 dev " + name) &&
                  shell("ip -6 addr add 2001:db8::1/64 dev " + name + " nodad") &&
                  shell("ip link set " + name + " up") && shell("ip link set " + peer + " up");
  if (!ok) throw std::runtime_error("cannot make the interface " + name);
}

std::string rootSkipReason() {
  if (geteuid() != 0) return "needs root, for namespaces of its own";
  if (!shell("command -v ip")) return "needs ip (iproute2)";
  return "";
}

void PrintTo(const WarningAnswer& row, std::ostream* out) {
  *out << row.name;
}

// Each row has its name, the keys to press in order, and whether the client must start afterwards.
const std::vector<WarningAnswer> kWarningAnswers{
    {"ReturnConnectsAnyway", {"Return"}, true},
    {"EscapeStartsNothing", {"Escape"}, false},
    // Tab moves from the default button to the second, "先不连".
    {"SecondButtonStartsNothing", {"Tab", "Return"}, false},
};

namespace {

// The process of the program at `program`, found by its argument vector.
std::optional<pid_t> processOf(const std::string& program) {
  // Arguments in cmdline are separated by zero bytes, so reading up to the first gives the program
  // as it was called. Entries without such a file, and kernel threads with an empty one, fail the
  // read and are skipped before their name is turned into a number.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string first;
    if (std::getline(cmdline, first, '\0') && first == program) {
      return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
  }
  return std::nullopt;
}

}  // namespace

// Returns once the alert waits for input in two looks 100 ms apart, so a short pause while it
// starts is not taken for idleness. After 200 rounds, at least 20 seconds, it returns without
// reporting anything, and the caller's later checks have to show the failure.
void awaitIdleAlert(const Bundle& bundle) {
  using namespace std::chrono_literals;
  const std::string program = (bundle.root() / "bin" / "kestrune-alert").string();
  for (int i = 0; i < 200; ++i) {
    const auto pid = processOf(program);
    if (pid && harness::waitsForInput(*pid)) {
      std::this_thread::sleep_for(100ms);
      if (harness::waitsForInput(*pid)) return;
    }
    std::this_thread::sleep_for(100ms);
  }
}

// Gives the run 200 ms to finish, so true means that it was still going after that time.
bool stillRunning(const std::future<Outcome>& running) {
  using namespace std::chrono_literals;
  return running.wait_for(200ms) == std::future_status::timeout;
}

// A failed ASSERT leaves this function but not the test that called it.
void expectWarningAnswered(const nlohmann::json& result, const WarningAnswer& answer) {
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["windows"], 1);
  EXPECT_EQ(result["timedOut"], false);
  // Declining is no error: the exit status is 0 whether or not the answer connects.
  EXPECT_EQ(result["exit"], 0) << result.dump();
  // The warning was shown in a window, so its text must not appear in the error output as well.
  EXPECT_EQ(result["err"].get<std::string>().find("检测到"), std::string::npos);
  if (answer.connects) {
    ASSERT_TRUE(result.contains("handover")) << result.dump();
    EXPECT_EQ(result["handover"][0], "/v:192.0.2.7:3390");
  } else {
    EXPECT_FALSE(result.contains("handover")) << result.dump();
  }
}

// The bind mount covers the system's bundle with the test CA, so the CAs in that file are hidden
// for body. It exists in the child's mount namespace and disappears with it, without a cleanup
// step.
nlohmann::json trusting(const Certificate& ca, const std::function<nlohmann::json()>& body) {
  return inNamespaces(CLONE_NEWNS, [&] {
    if (mount(ca.cert.c_str(), "/etc/ssl/certs/ca-certificates.crt", nullptr, MS_BIND, nullptr) !=
        0) {
      throw std::runtime_error("cannot bind-mount the CA bundle");
    }
    return body();
  });
}

std::string trustSkipReason() {
  if (const auto reason = rootSkipReason(); !reason.empty()) return reason;
  // A bind mount needs an existing file to cover.
  if (!fs::exists("/etc/ssl/certs/ca-certificates.crt")) return "no system CA bundle to replace";
  return "";
}

}  // namespace kestrune::connect_test
