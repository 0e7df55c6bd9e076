// Handing the argument list to the RDP client and starting it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/texts.hpp"
#include "common/client_contract.hpp"
#include "launch/client_env.hpp"

namespace kestrune::launch {

// The client's file name and the hand-over text, as the client reads them.
using common::handoverText;
using common::kClientName;
using common::kHandoverLimit;
// The alert when the client cannot be started.
using base::kStartAlert;

// The client beside the launcher's executable.
std::string clientPathBeside(const std::string& launcherPath);

// The client's whole argument vector: its path and the descriptor argument.
std::vector<std::string> clientArgv(const std::string& clientPath, int readEnd);

// Prepares the client's environment for a session of `origin`, writes the
// argument list into a pipe and replaces the process with the client, or
// ends the run with the start alert. Never returns.
[[noreturn]] void execWithArgs(const std::vector<std::string>& args, Origin origin = Origin::Link);

}  // namespace kestrune::launch
