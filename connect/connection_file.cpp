#include "connect/connection_file.hpp"

#include <charconv>
#include <map>

#include "base/text_measure.hpp"
#include "base/texts.hpp"
#include "common/address.hpp"
#include "connect/file_text.hpp"

namespace kestrune::connect {
namespace {

constexpr std::size_t kHostBytes = 253;
constexpr std::string_view kNameChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
constexpr std::string_view kIpv6Chars = "0123456789abcdefABCDEF:.";

// What a file may ask for and not get, in the order the dialog lists them
// (and base::kRefusalTexts holds their texts).
enum Refusal : std::size_t {
  kUnknownLine,
  kAllDisks,
  kDisks,
  kDevices,
  kSmartCards,
  kPrinters,
  kPorts,
  kCamera,
  kUsb,
  kWebAuthn,
  kMicrophone,
  kLocation,
  kNoIdentityCheck,
  kStartProgram,
  kStoredPassword,
  kKdcProxy,
  kBadGateway,
  kBadProgram,
  kRefusalCount,
};

static_assert(base::kRefusalTexts.size() == kRefusalCount);

struct Line {
  std::string key;  // in lower case
  char type = 0;
  std::string value;
};

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "key:type:value" with a one-letter type; nothing for any other line.
std::optional<Line> splitLine(std::string_view line) {
  const auto first = line.find(':');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const auto second = line.find(':', first + 1);
  if (second != first + 2) return std::nullopt;
  const char type = line[first + 1];
  if (type != 's' && type != 'i' && type != 'b') return std::nullopt;
  return Line{lowerAscii(line.substr(0, first)), type, std::string(line.substr(second + 1))};
}

std::optional<long long> integerValue(std::string_view text) {
  long long value = 0;
  if (text.empty() || text.size() > 12) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isPort(long long value) {
  return value >= 1 && value <= 65535;
}

// The last value of each key, as given with its type.
using Values = std::map<std::string, Line>;

const Line* find(const Values& values, const std::string& key, char type) {
  const auto found = values.find(key);
  return found == values.end() || found->second.type != type ? nullptr : &found->second;
}

std::optional<std::string> text(const Values& values, const std::string& key) {
  const Line* line = find(values, key, 's');
  if (line == nullptr) return std::nullopt;
  return line->value;
}

std::optional<long long> number(const Values& values, const std::string& key) {
  const Line* line = find(values, key, 'i');
  return line == nullptr ? std::nullopt : integerValue(line->value);
}

bool nonEmpty(const Values& values, const std::string& key) {
  const auto value = text(values, key);
  return value && !value->empty();
}

bool nonZero(const Values& values, const std::string& key) {
  const auto value = number(values, key);
  return value && *value != 0;
}

// A value fit for an argument: bounded, no control or newline character.
bool plainValue(std::string_view value, std::size_t maxUnits) {
  return base::utf16Length(value) <= maxUnits && !hasControlCharacter(value);
}

// A program, name or command line that goes into a comma-separated option.
bool programValue(std::string_view value) {
  return plainValue(value, kProgramUnits) && value.find_first_of(",\"") == std::string_view::npos;
}

std::optional<Endpoint> computerOf(const Values& values) {
  auto address = text(values, "alternate full address");
  if (!address || address->empty()) address = text(values, "full address");
  if (!address) return std::nullopt;
  int port = common::kRdpPort;
  if (find(values, "server port", 'i') != nullptr) {
    const auto given = number(values, "server port");
    if (!given || !isPort(*given)) return std::nullopt;
    port = static_cast<int>(*given);
  }
  return parseAddress(*address, port);
}

std::optional<Gateway> gatewayOf(const Values& values, std::vector<bool>& refused) {
  const auto method = number(values, "gatewayusagemethod");
  if (!method || (*method != 1 && *method != 2)) return std::nullopt;
  const auto host = text(values, "gatewayhostname");
  const auto address = host ? parseAddress(*host, common::kGatewayPort) : std::nullopt;
  if (!address) {
    refused[kBadGateway] = true;
    return std::nullopt;
  }
  return Gateway{*address, *method == 2};
}

std::optional<RemoteProgram> programOf(const Values& values, std::vector<bool>& refused) {
  if (!nonZero(values, "remoteapplicationmode")) return std::nullopt;
  RemoteProgram program{text(values, "remoteapplicationprogram").value_or(""),
                        text(values, "remoteapplicationname").value_or(""),
                        text(values, "remoteapplicationcmdline").value_or("")};
  if (program.program.empty() || !programValue(program.program) || !programValue(program.name) ||
      !programValue(program.command)) {
    refused[kBadProgram] = true;
    return std::nullopt;
  }
  return program;
}

std::string userText(const Values& values, const std::string& key, std::size_t maxUnits) {
  const auto value = text(values, key);
  return value && plainValue(*value, maxUnits) ? *value : std::string();
}

// Marks what the file asks for that no argument will give.
void markRequests(const Values& values, std::vector<bool>& refused) {
  const auto drives = text(values, "drivestoredirect");
  if (drives && !drives->empty()) {
    refused[drives->find('*') != std::string::npos ? kAllDisks : kDisks] = true;
  }
  if (nonZero(values, "redirectdrives") && !refused[kAllDisks]) refused[kDisks] = true;
  refused[kDevices] =
      nonEmpty(values, "devicestoredirect") || nonZero(values, "redirectposdevices");
  refused[kSmartCards] = nonZero(values, "redirectsmartcards");
  refused[kPrinters] = nonZero(values, "redirectprinters");
  refused[kPorts] = nonZero(values, "redirectcomports");
  refused[kCamera] = nonEmpty(values, "camerastoredirect");
  refused[kUsb] = nonEmpty(values, "usbdevicestoredirect");
  refused[kWebAuthn] = nonZero(values, "redirectwebauthn");
  refused[kMicrophone] = number(values, "audiocapturemode").value_or(0) == 1;
  refused[kLocation] = nonZero(values, "redirectlocation");
  const auto level = number(values, "authentication level");
  refused[kNoIdentityCheck] = level && (*level == 0 || *level == 3);
  refused[kStartProgram] = nonEmpty(values, "alternate shell");
  refused[kKdcProxy] = nonEmpty(values, "kdcproxyname");
}

}  // namespace

std::optional<Endpoint> parseAddress(std::string_view text, int defaultPort) {
  const auto parts = common::splitAddress(text);
  if (!parts) return std::nullopt;
  const std::string_view host = parts->host;
  const bool ipv6 = host.find(':') != std::string_view::npos;
  if (host.size() > kHostBytes) return std::nullopt;
  if (ipv6 ? !base::onlyCharsFrom(host, kIpv6Chars) || host.find(":::") != std::string_view::npos
           : parts->bracketed || !base::onlyCharsFrom(host, kNameChars) || host.starts_with('-')) {
    return std::nullopt;
  }
  const int number = parts->port ? int{*parts->port} : defaultPort;
  if (!isPort(number)) return std::nullopt;
  return Endpoint{std::string(host), number};
}

ConnectionFile readConnectionFile(std::string_view bytes) {
  std::vector<bool> refused(kRefusalCount, false);
  Values values;
  bool password = false;
  for (const std::string& line : textLines(decodeConnectionText(bytes))) {
    auto parsed = splitLine(line);
    if (!parsed) {
      if (line.find_first_not_of(" \t") != std::string::npos) refused[kUnknownLine] = true;
      continue;
    }
    if (parsed->key.starts_with("password") || parsed->key == "clearpassword") password = true;
    values[parsed->key] = std::move(*parsed);
  }
  ConnectionFile file;
  file.computer = computerOf(values);
  file.username = userText(values, "username", kUserNameUnits);
  file.domain = userText(values, "domain", kDomainUnits);
  file.gateway = gatewayOf(values, refused);
  file.program = programOf(values, refused);
  markRequests(values, refused);
  refused[kStoredPassword] = password;
  for (std::size_t i = 0; i < kRefusalCount; ++i) {
    if (refused[i]) file.refused.emplace_back(base::kRefusalTexts[i]);
  }
  return file;
}

}  // namespace kestrune::connect
