/*
 * Starts the client in place of the launcher: the environment comes first because the new process
 * inherits it, then the arguments go into a pipe whose read end the client is told by number.
 */
#include "launch/handover.hpp"

#include "base/alert.hpp"
#include "common/descriptor.hpp"
#include "launch/client_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::launch {

std::string clientPathBeside(const std::string& launcherPath) {
  return platform::joinPath(common::parentFolder(launcherPath), kClientName);
}

std::vector<std::string> clientArgv(const std::string& clientPath, int readEnd) {
  return {clientPath, common::argsFromArgument(readEnd)};
}

void execWithArgs(const std::vector<std::string>& args, Origin origin) {
  prepareClientEnv(origin);
  const std::string text = handoverText(args);
  const auto launcher = common::executablePath();
  if (text.size() > kHandoverLimit || !launcher) base::alertAndQuit(kStartAlert);
  const auto readEnd = common::pipeHolding(text);
  // The descriptor must stay open through the exec, or the number in the client's arguments would
  // name nothing.
  if (!readEnd || !common::keepAcrossExec(readEnd->get())) base::alertAndQuit(kStartAlert);
  const std::string client = clientPathBeside(*launcher);
  common::replaceProcess(client, clientArgv(client, readEnd->get()));
  // Reached only when the process could not be replaced.
  base::alertAndQuit(kStartAlert);
}

}  // namespace kestrune::launch
