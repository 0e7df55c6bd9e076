// What the launcher and the RDP client beside it agree on: the client's file
// name, its one argument, the hand-over text and its largest size, and the
// exit hook's variables and argument. Of each other's code both programs
// share only this header and the rest of common/ (descriptors, the pipe that
// hands bytes over, exec, process starts, core-file limits); it needs only
// the standard library and the split (common/split.hpp), both header-only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/split.hpp"

namespace kestrune::common {

// The client's file name, beside the launcher's executable.
inline constexpr char kClientName[] = "sdl-freerdp-x86_64";
// The client's only argument: this prefix and the descriptor's number.
inline constexpr char kArgsFromPrefix[] = "/args-from:fd:";
// The executable the client runs when its session ends.
inline constexpr char kExitHookVariable[] = "KESTRUNE_EXIT_HOOK";
// The launch time, seconds since 1970, for the exit report.
inline constexpr char kStartVariable[] = "KESTRUNE_START";
// Set to kFileSession for a session from a connection file, unset for a
// link's: the exit report then leaves out the way back to the website.
inline constexpr char kSessionVariable[] = "KESTRUNE_SESSION";
inline constexpr char kFileSession[] = "file";
// Set by the client for the exit hook: kEstablished when a session had been
// established before the end, kNotEstablished when none was; unset when the
// client cannot tell, and the report then goes by how long the client ran.
inline constexpr char kEstablishedVariable[] = "KESTRUNE_ESTABLISHED";
inline constexpr char kEstablished[] = "1";
inline constexpr char kNotEstablished[] = "0";
// The status the client gives the hook when it refused the connection
// because the server's certificate is not the one it presented before.
// FreeRDP gives it for nothing of its own.
inline constexpr int kCertificateRefusedStatus = 146;
// The exit hook's first argument; its second is the status in decimal.
inline constexpr char kExitedArgument[] = "--exited";
// The largest hand-over text the launcher writes, in bytes.
inline constexpr std::size_t kHandoverLimit = 60000;

inline std::string argsFromArgument(int fd) {
  return kArgsFromPrefix + std::to_string(fd);
}

// The hand-over text: every argument followed by a line feed, in order.
inline std::string handoverText(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text.append(arg).push_back('\n');
  return text;
}

// The arguments of a hand-over text: one per line feed. Data after the last
// line feed is one more argument; no data is no argument. Undoes
// handoverText for every list whose arguments hold no line feed.
inline std::vector<std::string> splitHandover(std::string_view text) {
  const auto lines = splitEnded(text, '\n');
  return {lines.begin(), lines.end()};
}

}  // namespace kestrune::common
