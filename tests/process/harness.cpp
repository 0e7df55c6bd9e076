#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrune::harness {
namespace {

std::vector<char*> cStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until they close or the deadline passes.
void collect(int outFd, int errFd, Outcome& run, std::chrono::steady_clock::time_point deadline) {
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      return;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string headlessAlert(const std::string& body) { return "远程电脑\n" + body + "\n"; }

Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env,
               std::chrono::milliseconds timeout) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp;
  for (const auto& [name, value] : env) envp.push_back(name + "=" + value);
  auto argvC = cStrings(argv);
  auto envpC = cStrings(envp);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    setpgid(0, 0);
    execve(program.c_str(), argvC.data(), envpC.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome run;
  collect(out[0], err[0], run, std::chrono::steady_clock::now() + timeout);
  close(out[0]);
  close(err[0]);
  if (run.timedOut) kill(-child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!run.timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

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
  if (info) writeFile(root() / "Info.json", *info);
}

std::string Bundle::defaultInfo() {
  return infoWith({{"KestruneWeb", "https://kestrune.example/"},
                   {"KestruneAPI", "http://127.0.0.1:9"}});
}

std::string Bundle::infoWith(const nlohmann::json& settings) { return settings.dump(2); }

Env Bundle::environment(const Env& extra) const {
  Env env{{"PATH", "/usr/bin:/bin"},
          {"HOME", home().string()},
          {"KESTRUNE_STANDIN_RECORD", (root() / "record").string()}};
  // Sanitizer settings reach the launcher and the stand-in alike.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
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

std::optional<ClientRecord> Bundle::clientRecord() const {
  const fs::path path = root() / "record" / "record.json";
  if (!fs::exists(path)) return std::nullopt;
  const auto json = nlohmann::json::parse(readFile(path));
  ClientRecord record;
  record.argv = json.at("argv").get<std::vector<std::string>>();
  record.handover = json.value("handover", "");
  record.ended = json.value("ended", false);
  record.env = json.at("env").get<Env>();
  record.fds = json.at("fds").get<std::vector<int>>();
  return record;
}

void Bundle::forgetClientRecord() const { fs::remove(root() / "record" / "record.json"); }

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
  auto argvC = cStrings(argv);
  pid_ = fork();
  if (pid_ == 0) {
    execv(argvC[0], argvC.data());
    _exit(127);
  }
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

std::vector<nlohmann::json> ApiServer::requests() const {
  std::vector<nlohmann::json> lines;
  std::istringstream text(readFile(dir_.path() / "requests.jsonl"));
  for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace kestrune::harness
