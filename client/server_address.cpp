#include "client/server_address.hpp"

#include <charconv>

#include "common/address.hpp"
#include "common/split.hpp"

namespace kestrune::client {
namespace {

std::optional<std::uint16_t> portFrom(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// A UTF-16 little-endian file (with its byte-order mark) as 8-bit text: the
// names and numbers read here are ASCII.
std::string narrowed(std::string_view file) {
  if (!file.starts_with("\xff\xfe")) return std::string(file);
  std::string text;
  for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
    text.push_back(file[i + 1] == 0 ? file[i] : '?');
  }
  return text;
}

std::optional<std::string_view> after(std::string_view arg, std::string_view prefix) {
  if (!arg.starts_with(prefix)) return std::nullopt;
  return arg.substr(prefix.size());
}

struct HostAndPort {
  std::string_view host;
  std::optional<std::uint16_t> port;  // nothing when none is written
};

std::optional<HostAndPort> hostAndPort(std::string_view text) {
  HostAndPort parts{text, std::nullopt};
  std::optional<std::string_view> portText;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) return std::nullopt;
      portText = rest.substr(1);
    }
  } else if (const std::size_t colon = text.find(':');
             colon != std::string_view::npos &&
             text.find(':', colon + 1) == std::string_view::npos) {
    parts.host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  if (portText) {
    parts.port = portFrom(*portText);
    if (!parts.port) return std::nullopt;
  }
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

// A connection file's path, not an option: options are "/name", "/name:…",
// "+name" and "-name"; a path has a slash past its first character before
// any colon, or starts with none of these.
bool isFilePath(std::string_view arg) {
  if (arg.empty() || arg[0] == '+' || arg[0] == '-') return false;
  if (arg[0] != '/') return true;
  return arg.substr(1, arg.find(':')).find('/') != std::string_view::npos;
}

}  // namespace

std::optional<ServerAddress> addressFrom(std::string_view text, std::uint16_t port) {
  const auto parts = hostAndPort(text);
  if (!parts) return std::nullopt;
  return ServerAddress{std::string(parts->host), parts->port.value_or(port)};
}

std::vector<ServerAddress> fileAddresses(std::string_view file) {
  const std::string text = narrowed(file);
  std::optional<std::string_view> server, gateway;
  std::optional<std::uint16_t> serverPort;
  for (const std::string_view piece : common::splitEnded(text, '\n')) {
    const std::string_view line = trimmed(piece);
    if (auto value = after(line, "full address:s:")) server = trimmed(*value);
    if (auto value = after(line, "gatewayhostname:s:")) gateway = trimmed(*value);
    if (auto value = after(line, "server port:i:")) serverPort = portFrom(trimmed(*value));
  }
  std::vector<ServerAddress> addresses;
  if (server) {
    if (auto address = addressFrom(*server, serverPort.value_or(common::kRdpPort))) {
      addresses.push_back(*address);
    }
  }
  if (gateway) {
    if (auto address = addressFrom(*gateway, common::kGatewayPort)) addresses.push_back(*address);
  }
  return addresses;
}

std::vector<ServerAddress> serverAddresses(
    const std::vector<std::string>& args,
    const std::function<std::optional<std::string>(const std::string&)>& readFile) {
  std::vector<ServerAddress> addresses;
  std::optional<std::uint16_t> port;
  for (const auto& arg : args) {
    if (auto value = after(arg, "/port:")) port = portFrom(*value);
  }
  for (const auto& arg : args) {
    if (auto value = after(arg, "/v:")) {
      // A port written with the host comes before "/port:".
      if (const auto parts = hostAndPort(*value)) {
        addresses.push_back(
            {std::string(parts->host), parts->port.value_or(port.value_or(common::kRdpPort))});
      }
    } else if (auto gateway = after(arg, "/g:")) {
      if (auto address = addressFrom(*gateway, common::kGatewayPort)) addresses.push_back(*address);
    } else if (auto options = after(arg, "/gateway:")) {
      // "g:HOST[:PORT]" is one of its comma-separated options.
      for (const std::string_view field : common::splitAll(*options, ',')) {
        if (auto host = after(field, "g:")) {
          if (auto address = addressFrom(*host, common::kGatewayPort))
            addresses.push_back(*address);
        }
      }
    } else if (isFilePath(arg)) {
      if (auto file = readFile(arg)) {
        const auto named = fileAddresses(*file);
        addresses.insert(addresses.end(), named.begin(), named.end());
      }
    }
  }
  return addresses;
}

}  // namespace kestrune::client
