// Handing the argument list to the RDP client and starting it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrune::launch {

inline constexpr const char* kStartAlert = "无法启动远程桌面组件。";
inline constexpr const char* kClientName = "sdl-freerdp-x86_64";

// The largest hand-over text, in bytes.
inline constexpr std::size_t kHandoverLimit = 60000;

// Every argument followed by a line feed, in order.
std::string handoverText(const std::vector<std::string>& args);

// The client beside the launcher's executable.
std::string clientPathBeside(const std::string& launcherPath);

// The client's whole argument vector: its path and the descriptor argument.
std::vector<std::string> clientArgv(const std::string& clientPath, int readEnd);

// Prepares the client's environment, writes the argument list into a pipe
// and replaces the process with the client, or ends the run with the start
// alert. Never returns.
[[noreturn]] void execWithArgs(const std::vector<std::string>& args);

}  // namespace kestrune::launch
