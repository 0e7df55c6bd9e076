/*
 * Sets up a throwaway bundle around the launcher, runs programs from it as child processes and
 * turns what they leave behind into values that tests compare. A run goes from Bundle through
 * environment() to runProgram, which forks, execs and gathers output through pipes until both
 * close or time is up. Spawned is the variant that leaves the program running while the test
 * carries on, with output going to files. What the client received comes back separately, through
 * JSON in the bundle's record folder, so a client record is read after the run and cleared before
 * a second one.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "expected_texts.hpp"

namespace kestrune::harness {
namespace {

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged while it is in use. The closing null is how execve finds the end of the list.
std::vector<char*> cStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The argument and environment vectors of one execve, built before the fork.
class ExecVectors {
 public:
  // Both string lists are complete before any pointer is taken: a later push_back could move the
  // strings and leave the pointers dangling. The program path doubles as argv[0].
  ExecVectors(const std::string& program, const std::vector<std::string>& args, const Env& env)
      : argv_{program} {
    argv_.insert(argv_.end(), args.begin(), args.end());
    for (const auto& [name, value] : env) envp_.push_back(name + "=" + value);
    argvC_ = cStrings(argv_);
    envpC_ = cStrings(envp_);
  }
  // execve returns only when it fails. _exit then ends the child without running the test
  // program's exit handlers or flushing its copied stdio buffers a second time.
  [[noreturn]] void exec() {
    execve(argvC_[0], argvC_.data(), envpC_.data());
    _exit(127);
  }

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> envp_;
  std::vector<char*> argvC_;
  std::vector<char*> envpC_;
};

// Descriptors that the test program itself inherited (from a shell, a build
// tool) are not passed on to the programs it runs: these start with standard
// input, output and error only, as from a desktop, plus whatever a test opens
// for them on purpose.
[[maybe_unused]] const bool kInheritedDescriptorsHeldBack = [] {
  // Runs during static initialization. The descriptors are marked, not closed, so the test program
  // itself can go on using them.
  return close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0;
}();

// Makes `fd` the descriptor `target` of an exec'd program (dup2 leaves the
// close-on-exec flag set when the two are the same).
void placeAt(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    // The duplicate starts without the close-on-exec flag while the original keeps its own, so
    // exec leaves just `target` open.
    dup2(fd, target);
  }
}

// Reads both pipes until they close or the deadline passes.
void collect(int outFd, int errFd, Outcome& run, std::chrono::steady_clock::time_point deadline) {
  // Both pipes are polled together: reading one to its end first could leave the child stuck on a
  // full second pipe.
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is worked out anew each round and cut to whole milliseconds, so 0.9 ms
    // left already counts as timed out. Output read so far stays in `run`.
    if (left.count() <= 0) {
      run.timedOut = true;
      return;
    }
    // A timeout or an interrupted poll leads back to the deadline check above, which decides
    // whether to go on.
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up included, because data may still be waiting in a pipe
      // whose writers are gone.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop while the
        // other is still open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the folder, which would stop the removal. Errors are
  // swallowed because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string headlessAlert(const std::string& body) {
  return expected::kAlertTitle + "\n" + body + "\n";
}

// lchown changes a symbolic link itself and not its target. The same number serves as user and
// group, and the folder needs its own call because the iterator yields only its contents.
void giveTo(const fs::path& folder, unsigned user) {
  auto give = [user](const fs::path& path) {
    if (lchown(path.c_str(), user, user) != 0) {
      throw std::runtime_error("cannot give " + path.string() + " to another user");
    }
  };
  for (const auto& entry : fs::recursive_directory_iterator(folder)) give(entry.path());
  give(folder);
}

Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env,
                   std::chrono::milliseconds timeout) {
  RunOptions options;
  options.timeout = timeout;
  return runProgram(program, args, env, options);
}

Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env,
                   const RunOptions& options) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // A child forked from the test counts the test's own pages as resident, so
  // memory is measured by a small program that starts the one under test.
  std::optional<TempDir> probeDir;
  std::vector<std::string> probeArgs;
  if (options.measureMemory) {
    probeDir.emplace();
    // The probe writes its result here after the child may have switched to another user, who
    // needs access to the folder.
    fs::permissions(probeDir->path(), fs::perms::all);
    // The probe takes the result file first, then the real command: program P with argument x
    // becomes "rss P x".
    probeArgs = {(probeDir->path() / "rss").string(), program};
    probeArgs.insert(probeArgs.end(), args.begin(), args.end());
  }
  ExecVectors vectors(options.measureMemory ? KESTRUNE_RSS_PROBE : program,
                      options.measureMemory ? probeArgs : args, env);
  const pid_t child = fork();
  if (child == 0) {
    placeAt(out[1], 1);
    placeAt(err[1], 2);
    placeAt(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    // A process group of its own lets a timeout kill reach the program's descendants too, without
    // touching the test program.
    setpgid(0, 0);
    if (options.cwd && chdir(options.cwd->c_str()) != 0) _exit(126);
    // The order matters: once setuid has given up root, the groups could no longer be changed.
    // Status 126 marks failed preparation, 127 a failed exec.
    if (options.user &&
        (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
      _exit(126);
    }
    vectors.exec();
  }
  // The parent must drop its write ends, or the pipes would never report their end and each run
  // would last until the deadline.
  close(out[1]);
  close(err[1]);
  Outcome run;
  const auto start = std::chrono::steady_clock::now();
  collect(out[0], err[0], run, start + options.timeout);
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  close(out[0]);
  close(err[0]);
  // The negative number addresses the whole group. The kill comes before waitpid, which would
  // otherwise wait for a program that is still running.
  if (run.timedOut) kill(-child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal or by the timeout leaves exitStatus at its initial value.
  if (!run.timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  // The kernel keeps the largest resident size across execve, so the figure
  // covers the launcher and the client that replaced it.
  if (probeDir && fs::exists(probeDir->path() / "rss")) {
    run.maxRssKb = std::stol(readFile(probeDir->path() / "rss"));
  }
  return run;
}

// Files take the output instead of pipes, so the program cannot block on a full pipe while the
// test is busy elsewhere.
Spawned::Spawned(const std::string& program, const std::vector<std::string>& args, const Env& env) {
  ExecVectors vectors(program, args, env);
  const std::string out = (output_.path() / "out").string();
  const std::string err = (output_.path() / "err").string();
  start_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    // Opened close-on-exec, so that only 0, 1 and 2 reach the program.
    placeAt(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    placeAt(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 1);
    placeAt(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 2);
    setpgid(0, 0);
    vectors.exec();
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

// A program still running is killed with its group and then waited for, so no zombie remains.
Spawned::~Spawned() {
  if (!ended_) {
    kill(-pid_, SIGKILL);
    reap(0);
  }
}

// With WNOHANG this only looks, with 0 it blocks until the end. A child can be collected once, so
// `ended_` and `status_` keep the result and later calls skip waitpid.
bool Spawned::reap(int options) {
  if (ended_) return true;
  if (waitpid(pid_, &status_, options) == pid_) ended_ = true;
  return ended_;
}

bool Spawned::running() {
  return !reap(WNOHANG);
}

// Looks about every 10 ms, so a 25 ms timeout takes effect at roughly 30 ms. On timeout the group
// is killed and collected before the files are read, so partial output is still returned.
Outcome Spawned::wait(std::chrono::milliseconds timeout) {
  Outcome run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(WNOHANG) && std::chrono::steady_clock::now() < deadline) usleep(10'000);
  if (!ended_) {
    run.timedOut = true;
    kill(-pid_, SIGKILL);
    reap(0);
  } else if (WIFEXITED(status_)) {
    run.exitStatus = WEXITSTATUS(status_);
  }
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  run.out = readFile(output_.path() / "out");
  run.err = readFile(output_.path() / "err");
  return run;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes can be read back as
  // soon as the function returns. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives an empty string, the same as an empty file; callers that must tell them
// apart check for existence first.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Bundle::Bundle(const std::optional<std::string>& info) {
  fs::create_directories(root() / "bin");
  fs::create_directories(home());
  fs::create_directories(root() / "record");
  fs::copy_file(KESTRUNE_LAUNCHER, launcher());
  fs::copy_file(KESTRUNE_STAND_IN_CLIENT, client());
  // The launcher's helper programs beside it, as in the built bundle.
  fs::copy_file(KESTRUNE_ALERT_PROGRAM, root() / "bin" / "kestrune-alert");
  fs::copy_file(KESTRUNE_FETCH_PROGRAM, root() / "bin" / "kestrune-fetch");
  fs::copy_file(KESTRUNE_OPEN_PROGRAM, root() / "bin" / "kestrune-open");
  // Without `info` the bundle has no Info.json at all, which is a different case from an empty
  // one.
  if (info) writeFile(root() / "Info.json", *info);
}

std::string Bundle::defaultInfo() {
  return infoWith(
      {{"KestruneWeb", "https://kestrune.example/"}, {"KestruneAPI", "http://127.0.0.1:9"}});
}

std::string Bundle::infoWith(const nlohmann::json& settings) {
  return settings.dump(2);
}

Env Bundle::environment(const Env& extra) const {
  // Starts from a fixed set rather than the test program's environment, so the caller's shell
  // settings do not influence a run.
  Env env{{"PATH", "/usr/bin:/bin"},
          {"HOME", home().string()},
          {"KESTRUNE_STANDIN_RECORD", (root() / "record").string()}};
  // Sanitizer settings reach the launcher and the stand-in alike.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  // Applied last, so a test can override the entries above. An empty value removes the variable:
  // {"HOME", ""} runs the program without HOME, and no variable can be passed as empty.
  for (const auto& [name, value] : extra) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  return env;
}

Outcome Bundle::run(const std::vector<std::string>& args, const Env& extra,
                    std::chrono::milliseconds timeout) const {
  return runProgram(launcher().string(), args, environment(extra), timeout);
}

Outcome Bundle::runWith(const std::vector<std::string>& args, const RunOptions& options) const {
  return runProgram(launcher().string(), args, environment(options.extra), options);
}

void Bundle::useStandInAlert() const {
  // Overwriting is needed because the constructor has already put the real alert program there,
  // and copy_file fails on an existing target by default.
  fs::copy_file(KESTRUNE_STAND_IN_ALERT, root() / "bin" / "kestrune-alert",
                fs::copy_options::overwrite_existing);
}

std::optional<nlohmann::json> Bundle::loginShown() const {
  const fs::path shown = root() / "record" / "login.json";
  if (!fs::exists(shown)) return std::nullopt;
  // With exceptions turned off, malformed text yields a discarded JSON value, distinct from the
  // nullopt of a login that was not shown.
  return nlohmann::json::parse(readFile(shown), nullptr, false);
}

unsigned Bundle::giveToOwnUser() const {
  // Gives ids from 40000 to 59999: process 61234 gets 40000 + 1234 = 41234. The result is the same
  // throughout one test process.
  const auto user = static_cast<unsigned>(40000 + getpid() % 20000);
  giveTo(root(), user);
  return user;
}

std::optional<ClientRecord> Bundle::clientRecord() const {
  return clientRecordIn(root() / "record");
}

// No file means that no client left a record. The fields read with at() are required and throw
// when missing, while those read with value() fall back to a default.
std::optional<ClientRecord> clientRecordIn(const fs::path& folder) {
  const fs::path path = folder / "record.json";
  if (!fs::exists(path)) return std::nullopt;
  const auto json = nlohmann::json::parse(readFile(path));
  ClientRecord record;
  record.argv = json.at("argv").get<std::vector<std::string>>();
  record.handover = json.value("handover", "");
  record.ended = json.value("ended", false);
  record.env = json.at("env").get<Env>();
  record.fds = json.at("fds").get<std::vector<int>>();
  // Stays unset when the key is absent, so that case differs from an empty first file.
  if (json.contains("firstFile")) record.firstFile = json.at("firstFile").get<std::string>();
  record.coreLimit = json.value("coreLimit", std::vector<long long>{});
  return record;
}

void Bundle::forgetClientRecord() const {
  // Removing a file that is not there is no error. Afterwards a record can only come from a later
  // run.
  fs::remove(root() / "record" / "record.json");
}

std::vector<int> heldDescriptors(const ClientRecord& record) {
  std::vector<int> fds = record.fds;
  std::sort(fds.begin(), fds.end());
  return fds;
}

// "/args-from:fd:5" as the sole argument allows {0, 1, 2, 5}. In other cases -1 stays in the list,
// which no real descriptor equals, so a comparison with heldDescriptors fails. Both lists are
// sorted to compare regardless of order.
std::vector<int> allowedDescriptors(const ClientRecord& record) {
  const std::string prefix = "/args-from:fd:";
  int readEnd = -1;
  if (record.argv.size() == 2 && record.argv[1].starts_with(prefix)) {
    readEnd = std::atoi(record.argv[1].c_str() + prefix.size());
  }
  std::vector<int> fds{0, 1, 2, readEnd};
  std::sort(fds.begin(), fds.end());
  return fds;
}

// Each line feed ends an argument, so "a\n\n" gives "a" and an empty one. Text after the last line
// feed is marked: "a\nb" gives "a" and "<unterminated>b", which lets a comparison catch the
// missing line feed.
std::vector<std::string> handoverArgs(const std::string& text) {
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    args.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) args.push_back("<unterminated>" + text.substr(start));
  return args;
}

}  // namespace kestrune::harness

namespace kestrune::harness {

ApiServer::ApiServer(const std::vector<std::string>& options) {
  const fs::path portFile = dir_.path() / "port";
  std::vector<std::string> argv{KESTRUNE_API_DOUBLE, "--port-file", portFile.string(), "--record",
                                (dir_.path() / "requests.jsonl").string()};
  argv.insert(argv.end(), options.begin(), options.end());
  // Taken after the last insert and before the fork, since the pointers lead into `argv`.
  auto argvC = cStrings(argv);
  pid_ = fork();
  if (pid_ == 0) {
    execv(argvC[0], argvC.data());
    _exit(127);
  }
  // The port file doubles as the sign that the server is up. Waiting stops after 500 rounds of 10
  // ms, about five seconds.
  for (int i = 0; i < 500 && !fs::exists(portFile); ++i) usleep(10'000);
  if (!fs::exists(portFile)) throw std::runtime_error("the API double did not start");
  port_ = std::stoi(readFile(portFile));
}

ApiServer::~ApiServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string ApiServer::base(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_);
}

// The file holds one JSON value per line. Before it exists, readFile gives empty text and the
// result is an empty list.
std::vector<nlohmann::json> ApiServer::requests() const {
  std::vector<nlohmann::json> lines;
  std::istringstream text(readFile(dir_.path() / "requests.jsonl"));
  for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace kestrune::harness
