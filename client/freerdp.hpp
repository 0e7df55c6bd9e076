// Choosing the system's FreeRDP client and the command line it is given.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::client {

enum class Generation { FreeRdp2, FreeRdp3 };

struct Candidate {
  const char* name;
  Generation generation;
};

// In order of preference: FreeRDP 3 reads its arguments from a descriptor as
// the launcher's list comes; FreeRDP 2 is the fallback.
inline constexpr std::array<Candidate, 5> kCandidates{{
    {"sdl-freerdp3", Generation::FreeRdp3},
    {"sdl3-freerdp", Generation::FreeRdp3},
    {"sdl-freerdp", Generation::FreeRdp3},
    {"xfreerdp3", Generation::FreeRdp3},
    {"xfreerdp", Generation::FreeRdp2},
}};

// Where PATH is not set.
inline constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

struct Program {
  std::string path;
  Generation generation;
};

// The first candidate, in the order of kCandidates, that `isExecutable`
// accepts in some folder of `searchPath` (folders in their order; an empty
// entry is the working folder).
std::optional<Program> findProgram(std::string_view searchPath,
                                   const std::function<bool(const std::string&)>& isExecutable);

// The names of the candidates, for messages.
std::string candidateNames();

// Whether an argument sets the certificate policy ("/cert:…", or one of the
// older "/cert-…" options, also as a "+" or "-" switch).
bool isCertificateArgument(const std::string& arg);

// `args`, with "/cert:tofu" added at the end when no argument sets the
// certificate policy: a server seen for the first time is trusted and
// remembered, a changed certificate is refused.
std::vector<std::string> withCertificatePolicy(std::vector<std::string> args);

// FreeRDP 3's whole vector: the program and the descriptor holding the list.
std::vector<std::string> freeRdp3Argv(const std::string& program, int listFd);

struct FreeRdp2Command {
  std::vector<std::string> argv;
  // The text for the client's standard input: the password and a line feed.
  std::optional<std::string> input;
};

// FreeRDP 2 takes its arguments on the command line, which every process can
// read; so the password arguments ("/p:…") are taken out, and when the list
// has one, the last one's value goes to standard input instead, asked for by
// "/from-stdin:force".
FreeRdp2Command freeRdp2Command(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrune::client
