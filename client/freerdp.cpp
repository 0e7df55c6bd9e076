#include "client/freerdp.hpp"

#include "platform/client_contract.hpp"

namespace kestrune::client {
namespace {

constexpr std::string_view kPasswordPrefix = "/p:";
constexpr std::string_view kHostPrefix = "/v:";

std::vector<std::string> searchFolders(std::string_view searchPath) {
  std::vector<std::string> folders;
  for (;;) {
    const std::size_t end = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, end);
    folders.emplace_back(folder.empty() ? "." : folder);
    if (end == std::string_view::npos) return folders;
    searchPath.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<Program> findProgram(std::string_view searchPath,
                                   const std::function<bool(const std::string&)>& isExecutable) {
  const std::vector<std::string> folders = searchFolders(searchPath);
  for (const Candidate& candidate : kCandidates) {
    for (const std::string& folder : folders) {
      std::string path = folder.ends_with('/') ? folder : folder + "/";
      path += candidate.name;
      if (isExecutable(path)) return Program{path, candidate.kind};
    }
  }
  return std::nullopt;
}

std::string candidateNames() {
  std::string names;
  for (const Candidate& candidate : kCandidates) {
    if (!names.empty()) names += ", ";
    names += candidate.name;
  }
  return names;
}

bool isCertificateArgument(const std::string& arg) {
  if (arg.empty() || (arg[0] != '/' && arg[0] != '+' && arg[0] != '-')) return false;
  const std::string_view name = std::string_view(arg).substr(1);
  if (name == "cert" || name.starts_with("cert-")) return true;
  return arg[0] == '/' && name.starts_with("cert:");
}

std::vector<std::string> withCertificatePolicy(std::vector<std::string> args) {
  for (const auto& arg : args) {
    if (isCertificateArgument(arg)) return args;
  }
  args.emplace_back("/cert:tofu");
  return args;
}

std::vector<std::string> withWindowClass(std::vector<std::string> args) {
  constexpr std::string_view option = "/wm-class:";
  for (const auto& arg : args) {
    if (arg.starts_with(option)) return args;
  }
  args.push_back(std::string(option) + kWindowClass);
  return args;
}

std::vector<std::string> windowClassVariables(Kind kind) {
  if (kind != Kind::FreeRdp3Sdl) return {};
  return {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"};
}

std::vector<std::string> withBracketedHost(const std::vector<std::string>& args, Kind kind) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (!arg.starts_with(kHostPrefix)) {
      out.push_back(arg);
      continue;
    }
    const std::string_view value = std::string_view(arg).substr(kHostPrefix.size());
    const std::size_t last = value.rfind(':');
    if (value.starts_with('[') || last == std::string_view::npos || value.find(':') == last) {
      out.push_back(arg);
      continue;
    }
    const std::string host =
        std::string(kHostPrefix) + "[" + std::string(value.substr(0, last)) + "]";
    if (kind == Kind::FreeRdp2X11) {
      out.push_back(host);
      out.push_back("/port:" + std::string(value.substr(last + 1)));
    } else {
      out.push_back(host + std::string(value.substr(last)));
    }
  }
  return out;
}

std::vector<std::string> freeRdp3Argv(const std::string& program, int listFd) {
  return {program, platform::argsFromArgument(listFd)};
}

FreeRdp2Command freeRdp2Command(const std::string& program, const std::vector<std::string>& args) {
  FreeRdp2Command command{{program}, std::nullopt};
  for (const auto& arg : args) {
    if (arg.starts_with(kPasswordPrefix)) {
      command.input = arg.substr(kPasswordPrefix.size()) + "\n";
    } else {
      command.argv.push_back(arg);
    }
  }
  if (command.input) command.argv.emplace_back("/from-stdin:force");
  return command;
}

}  // namespace kestrune::client
