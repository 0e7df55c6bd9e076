// Choosing the system's FreeRDP client and the command line it is given.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::client {

// The clients the adapter can run. They differ in how they take their
// arguments and in what some exit statuses mean.
enum class ClientKind {
  FreeRdp3X11,  // xfreerdp3: the list through a descriptor
  FreeRdp3Sdl,  // the SDL client: the list through a descriptor; exits 131
                // ("connection failed") when its window is closed
  FreeRdp2X11,  // xfreerdp 2: arguments on the command line, password on stdin
};

struct Candidate {
  const char* name;
  ClientKind kind;
};

// In order of preference. FreeRDP 3 first: it reads the whole list from a
// descriptor as the launcher hands it over. Its X11 client before its SDL
// clients: its exit statuses mean what they say (a closed window is 0), it
// shares the clipboard (the SDL2 client cannot), and it runs on X11 and on
// Wayland desktops through XWayland. FreeRDP 2 is the fallback.
inline constexpr std::array<Candidate, 5> kCandidates{{
    {"xfreerdp3", ClientKind::FreeRdp3X11},
    {"sdl-freerdp3", ClientKind::FreeRdp3Sdl},
    {"sdl3-freerdp", ClientKind::FreeRdp3Sdl},
    {"sdl-freerdp", ClientKind::FreeRdp3Sdl},
    {"xfreerdp", ClientKind::FreeRdp2X11},
}};

// Where PATH is not set.
inline constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

struct Program {
  std::string path;
  ClientKind kind;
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

// The certificate policy the adapter gives: a server seen for the first time
// is trusted and remembered (tofu); a changed certificate is refused without
// a question (deny), by every client (FreeRDP 2 and 3 take it alike).
inline constexpr const char* kCertificatePolicy = "/cert:tofu,deny";

// `args`, with kCertificatePolicy added at the end when no argument sets the
// certificate policy.
std::vector<std::string> withCertificatePolicy(std::vector<std::string> args);

// The class of the session window: the menu entry's StartupWMClass, so that a
// dock groups the session with the launcher.
inline constexpr const char* kWindowClass = "Kestrune";

// `args`, with "/wm-class:" and kWindowClass added at the end when no
// argument names a window class. Every FreeRDP client takes it; the SDL2
// build of the SDL client accepts it but leaves the class to SDL.
std::vector<std::string> withWindowClass(std::vector<std::string> args);

// The variables that give a `kind` client's window kWindowClass where the
// argument does not, for the SDL client: SDL 2's own, on X11 and on
// Wayland, and SDL 3's application id, which it takes for both.
std::vector<std::string> windowClassVariables(ClientKind kind);

// `args` with what a `kind` client needs besides: the SDL client gets
// "+force-console-callbacks", so that it never shows a dialog of its own.
// Its connection dialog would otherwise hold a refused logon's error on the
// screen for 15 s (FreeRDP 3.30) before the client ends and the report
// comes. Its questions go to the console instead, where the certificate
// policy and the password in the list leave nothing to ask.
std::vector<std::string> clientOptions(std::vector<std::string> args, ClientKind kind);

// `args` with every "/v:HOST:PORT" whose host holds a colon (an IPv6
// address) written as `kind` reads it: every FreeRDP refuses an unbracketed
// IPv6 address with a port (usage, exit 22). FreeRDP 3 takes
// "/v:[HOST]:PORT"; FreeRDP 2 loses the port after a bracketed address
// (it connects to port 0), so it gets "/v:[HOST]" and "/port:PORT". The port
// is what follows the last colon, as the launcher writes it.
std::vector<std::string> withBracketedHost(const std::vector<std::string>& args, ClientKind kind);

// FreeRDP 3's whole vector: the program and the descriptor holding the list.
std::vector<std::string> freeRdp3Argv(const std::string& program, int listFd);

// `args` with FreeRDP 3's gateway and remote-program options written as
// FreeRDP 2 takes them: "/gateway:g:HOST,usage-method:M" as "/g:HOST" and
// "/gateway-usage-method:M"; "/app:program:P,name:N,cmd:C" as "/app:P",
// "/app-name:N" and "/app-cmd:C". Every other argument stays.
std::vector<std::string> withFreeRdp2Options(const std::vector<std::string>& args);

struct FreeRdp2Command {
  std::vector<std::string> argv;
  // The text for the client's standard input: the password and a line feed.
  std::optional<std::string> input;
};

// FreeRDP 2 takes its arguments on the command line, which every process can
// read; so the password arguments ("/p:…") are taken out, and when the list
// has one, the last one's value goes to standard input instead, asked for by
// "/from-stdin:force". The gateway and remote-program options are written as
// `withFreeRdp2Options` says.
FreeRdp2Command freeRdp2Command(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrune::client
