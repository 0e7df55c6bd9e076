/*
 * Looks for an installed FreeRDP client and rewrites argument lists into the form that client
 * accepts. The rewriting functions share no state: they take a list, recognise arguments by their
 * prefixes and return a list with the rest in its old order. Those that supply a default add it
 * only when the list has no such argument, so an explicit choice wins and a second pass adds
 * nothing. For FreeRDP 2, freeRdp2Command does the option translation itself while it moves the
 * password from the arguments to the input text.
 */
#include "client/freerdp.hpp"

#include "common/client_contract.hpp"
#include "common/comma_list.hpp"
#include "common/split.hpp"

namespace kestrune::client {
namespace {

constexpr std::string_view kPasswordPrefix = "/p:";
constexpr std::string_view kHostPrefix = "/v:";

std::vector<std::string> searchFolders(std::string_view searchPath) {
  std::vector<std::string> folders;
  for (const std::string_view folder : common::splitAll(searchPath, ':')) {
    // An empty entry, as between the colons of "/a::/b", must become "."; left empty, findProgram
    // would add "/" to it and look in the root folder.
    folders.emplace_back(folder.empty() ? "." : folder);
  }
  return folders;
}

// The comma-separated "name:value" fields of a FreeRDP 3 option's value,
// without the quotes the launcher put around a list that needs them.
std::vector<std::string_view> commaFields(std::string_view value) {
  return common::commaListFields(value);
}

struct FieldOption {
  std::string_view field;   // "g:", as FreeRDP 3 names it in the value
  std::string_view option;  // "/g:", FreeRDP 2's option for it
};

constexpr FieldOption kGatewayFields[] = {{"g:", "/g:"},
                                          {"usage-method:", "/gateway-usage-method:"}};
constexpr FieldOption kProgramFields[] = {
    {"program:", "/app:"}, {"name:", "/app-name:"}, {"cmd:", "/app-cmd:"}};

// FreeRDP 3's "/PREFIX" option with fields, as FreeRDP 2's options; nothing
// when `arg` is no such option.
template <std::size_t N>
std::optional<std::vector<std::string>> splitOption(const std::string& arg, std::string_view prefix,
                                                    const FieldOption (&table)[N]) {
  // No value and an empty list mean different things to the caller: without a value it keeps `arg`
  // as it is, while an empty list replaces `arg` with nothing.
  if (!arg.starts_with(prefix)) return std::nullopt;
  std::vector<std::string> out;
  for (const std::string_view field : commaFields(std::string_view(arg).substr(prefix.size()))) {
    for (const FieldOption& row : table) {
      // The results follow the order of the fields, not of the table, and a field that matches no
      // row is dropped: "/gateway:g:gw,type:http" gives only "/g:gw".
      if (field.starts_with(row.field)) {
        out.push_back(std::string(row.option) + std::string(field.substr(row.field.size())));
      }
    }
  }
  return out;
}

// "/app:" naming a program first, quoted or not.
bool isProgramOption(std::string_view arg) {
  constexpr std::string_view prefix = "/app:";
  if (!arg.starts_with(prefix)) return false;
  // Only the first field decides. FreeRDP 2's own "/app:P" has the same prefix, and splitting it
  // would find no known field and lose the argument.
  return commaFields(arg.substr(prefix.size())).front().starts_with("program:");
}

}  // namespace

std::vector<std::string> withFreeRdp2Options(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    auto split = splitOption(arg, "/gateway:", kGatewayFields);
    if (!split && isProgramOption(arg)) split = splitOption(arg, "/app:", kProgramFields);
    if (split) {
      out.insert(out.end(), split->begin(), split->end());
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

std::optional<Program> findProgram(std::string_view searchPath,
                                   const std::function<bool(const std::string&)>& isExecutable) {
  const std::vector<std::string> folders = searchFolders(searchPath);
  // The candidates are the outer loop, so preference outranks folder order: with xfreerdp in the
  // first folder and xfreerdp3 in the last, xfreerdp3 is chosen.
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
  // The test for an empty argument has to come first, as the others read its first character.
  if (arg.empty() || (arg[0] != '/' && arg[0] != '+' && arg[0] != '-')) return false;
  const std::string_view name = std::string_view(arg).substr(1);
  // The name must be exactly "cert" or go on with a hyphen, so "/certificate" does not count; a
  // value after a colon counts only with "/", so "+cert:x" does not either.
  if (name == "cert" || name.starts_with("cert-")) return true;
  return arg[0] == '/' && name.starts_with("cert:");
}

std::vector<std::string> withCertificatePolicy(std::vector<std::string> args) {
  for (const auto& arg : args) {
    if (isCertificateArgument(arg)) return args;
  }
  args.emplace_back(kCertificatePolicy);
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

std::vector<std::string> windowClassVariables(ClientKind kind) {
  if (kind != ClientKind::FreeRdp3Sdl) return {};
  return {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS", "SDL_APP_ID"};
}

std::vector<std::string> clientOptions(std::vector<std::string> args, ClientKind kind) {
  constexpr std::string_view consoleCallbacks = "+force-console-callbacks";
  if (kind != ClientKind::FreeRdp3Sdl) return args;
  for (const auto& arg : args) {
    if (arg == consoleCallbacks) return args;
  }
  args.emplace_back(consoleCallbacks);
  return args;
}

std::vector<std::string> withBracketedHost(const std::vector<std::string>& args, ClientKind kind) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (!arg.starts_with(kHostPrefix)) {
      out.push_back(arg);
      continue;
    }
    const std::string_view value = std::string_view(arg).substr(kHostPrefix.size());
    const std::size_t last = value.rfind(':');
    // These stay as they are: a host already in brackets, one without a colon, and one whose
    // single colon can only precede a port. Anything else is split at its last colon, so
    // "fe80::1:3389" becomes host "fe80::1" and port 3389. An IPv6 address must therefore come
    // with its port, or its last group is taken for one.
    if (value.starts_with('[') || last == std::string_view::npos || value.find(':') == last) {
      out.push_back(arg);
      continue;
    }
    const std::string host =
        std::string(kHostPrefix) + "[" + std::string(value.substr(0, last)) + "]";
    if (kind == ClientKind::FreeRdp2X11) {
      out.push_back(host);
      out.push_back("/port:" + std::string(value.substr(last + 1)));
    } else {
      // Here the colon at `last` is kept as the separator, whereas "/port:" above brings its own
      // and starts one character later.
      out.push_back(host + std::string(value.substr(last)));
    }
  }
  return out;
}

std::vector<std::string> freeRdp3Argv(const std::string& program, int listFd) {
  return {program, common::argsFromArgument(listFd)};
}

FreeRdp2Command freeRdp2Command(const std::string& program, const std::vector<std::string>& args) {
  FreeRdp2Command command{{program}, std::nullopt};
  for (const auto& arg : withFreeRdp2Options(args)) {
    if (arg.starts_with(kPasswordPrefix)) {
      // Assigned rather than appended, so a later password replaces an earlier one.
      command.input = arg.substr(kPasswordPrefix.size()) + "\n";
    } else {
      command.argv.push_back(arg);
    }
  }
  // Added once, after the loop, however many passwords there were. The test is whether input was
  // set, not whether it has text: an empty "/p:" still sends a line feed.
  if (command.input) command.argv.emplace_back("/from-stdin:force");
  return command;
}

}  // namespace kestrune::client
