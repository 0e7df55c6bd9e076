// Runs the built launcher as a user's desktop would, in a bundle of its own:
// a copy of the executable with the stand-in client beside it, an Info.json
// for the case, and a home folder of its own.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::harness {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// A folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Outcome {
  int exitStatus = -1;  // -1 when killed or timed out
  bool timedOut = false;
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};  // from the start to the end of the output
  // With RunOptions::measureMemory: the largest resident size of the program
  // and of what it ran in its place.
  long maxRssKb = 0;
};

// How a program is run, beyond its arguments and environment.
struct RunOptions {
  Env extra;                     // added to the bundle's environment (Bundle::runWith)
  std::optional<fs::path> cwd;   // the working folder; the test's own when unset
  std::optional<unsigned> user;  // run under this user and group id (needs root)
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  bool measureMemory = false;  // fills Outcome::maxRssKb
};

// What the stand-in client saw.
struct ClientRecord {
  std::vector<std::string> argv;
  std::string handover;
  bool ended = false;  // the data ended without waiting
  Env env;
  std::vector<int> fds;
  // What the file named by the first argument held when the client started;
  // nothing when it could not be opened.
  std::optional<std::string> firstFile;
  // RLIMIT_CORE, soft and hard; -1 is no limit.
  std::vector<long long> coreLimit;
};

// What the stand-in client recorded in `folder` (its KESTRUNE_STANDIN_RECORD),
// if it ran.
std::optional<ClientRecord> clientRecordIn(const fs::path& folder);

// The descriptors the client held, in order, and the ones it may hold:
// standard input, output and error and the read end that its
// "/args-from:fd:N" names (-1 when its second argument names none).
std::vector<int> heldDescriptors(const ClientRecord& record);
std::vector<int> allowedDescriptors(const ClientRecord& record);

// The headless form of an alert: the title, a line feed, the body, a line feed.
std::string headlessAlert(const std::string& body);

// Runs `program` with `args` in exactly the environment `env`, collecting its
// output; killed after `timeout`.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env,
                   std::chrono::milliseconds timeout);
// The same, with a working folder and a user of the options' choosing.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env,
                   const RunOptions& options);

// A program started in the background, its output collected in files; killed
// with its process group when the object goes.
class Spawned {
 public:
  Spawned(const std::string& program, const std::vector<std::string>& args, const Env& env);
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  pid_t pid() const { return pid_; }
  // True while the program has not ended.
  bool running();
  // Waits for the end, at most `timeout`; the outcome as runProgram gives it.
  Outcome wait(std::chrono::milliseconds timeout);

 private:
  bool reap(int options);

  TempDir output_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::chrono::steady_clock::time_point start_;
};

// Gives `folder` and everything in it to `user` (its group too); throws when
// that fails.
void giveTo(const fs::path& folder, unsigned user);

// Writes `bytes` to `path`, creating its folder.
void writeFile(const fs::path& path, const std::string& bytes);
std::string readFile(const fs::path& path);

class Bundle {
 public:
  // `info` is the content of Info.json; nothing leaves the file out.
  explicit Bundle(const std::optional<std::string>& info = defaultInfo());

  static std::string defaultInfo();
  static std::string infoWith(const nlohmann::json& settings);

  const fs::path& root() const { return dir_.path(); }
  fs::path launcher() const { return root() / "bin" / "kestrune"; }
  fs::path client() const { return root() / "bin" / "sdl-freerdp-x86_64"; }
  fs::path home() const { return root() / "home"; }
  fs::path supportFolder() const { return home() / "Library/Application Support/Kestrune"; }
  fs::path settingsFile() const { return supportFolder() / "freerdp/sdl-freerdp.json"; }
  fs::path downloads() const { return home() / "Downloads"; }

  // The environment of a run: PATH, HOME, no display, the stand-in's record
  // folder, then `extra` (an empty value removes a variable).
  Env environment(const Env& extra = {}) const;

  Outcome run(const std::vector<std::string>& args, const Env& extra = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // `run` with a working folder or user of the options' choosing.
  Outcome runWith(const std::vector<std::string>& args, const RunOptions& options) const;

  // Hands the whole bundle to a user id of this test process alone, which no
  // other process shares (needs root), and answers it; throws when a change
  // of owner fails.
  unsigned giveToOwnUser() const;

  // Puts the stand-in alert program (tests/fixtures/stand_in_alert.cpp) in
  // the alert program's place; it answers the sign-in dialog from
  // KESTRUNE_STANDIN_LOGIN.
  void useStandInAlert() const;
  // The sign-in dialog the stand-in alert program was shown, if it ran:
  // {"title", "body", "username"}.
  std::optional<nlohmann::json> loginShown() const;

  // What the stand-in client recorded, if it ran.
  std::optional<ClientRecord> clientRecord() const;
  void forgetClientRecord() const;

 private:
  TempDir dir_;
};

// Splits a hand-over text into its arguments (each ends with a line feed).
std::vector<std::string> handoverArgs(const std::string& text);

}  // namespace kestrune::harness

namespace kestrune::harness {

// The API double (tests/fixtures/api_double.cpp) as a child process on
// 127.0.0.1; stopped when the object goes.
class ApiServer {
 public:
  // `options` as the program takes them, without --port-file and --record.
  explicit ApiServer(const std::vector<std::string>& options = {});
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS options).
  std::string base(const std::string& scheme = "http") const;
  // Every request received so far, one JSON object each.
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kestrune::harness
