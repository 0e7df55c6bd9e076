#include "launch/handover.hpp"

#include "base/alert.hpp"
#include "launch/client_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::launch {

std::string handoverText(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text.append(arg).push_back('\n');
  return text;
}

std::string clientPathBeside(const std::string& launcherPath) {
  return platform::joinPath(platform::parentFolder(launcherPath), kClientName);
}

std::vector<std::string> clientArgv(const std::string& clientPath, int readEnd) {
  return {clientPath, "/args-from:fd:" + std::to_string(readEnd)};
}

void execWithArgs(const std::vector<std::string>& args) {
  prepareClientEnv();
  const std::string text = handoverText(args);
  const auto launcher = platform::executablePath();
  if (text.size() > kHandoverLimit || !launcher) base::alertAndQuit(kStartAlert);
  const auto readEnd = platform::pipeHolding(text);
  if (!readEnd) base::alertAndQuit(kStartAlert);
  const std::string client = clientPathBeside(*launcher);
  platform::replaceProcess(client, clientArgv(client, *readEnd));
  base::alertAndQuit(kStartAlert);
}

}  // namespace kestrune::launch
