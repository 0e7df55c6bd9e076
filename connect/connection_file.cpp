#include "connect/connection_file.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>

#include "base/text_measure.hpp"
#include "base/texts.hpp"
#include "common/address.hpp"
#include "common/comma_list.hpp"
#include "common/split.hpp"
#include "connect/file_text.hpp"

namespace kestrune::connect {
namespace {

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
  kBadUserName,
  kBadDomain,
  kBadLoadBalance,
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

// "key:type:value" with a one-letter type, the value without the blanks
// around it; nothing for any other line.
std::optional<Line> splitLine(std::string_view line) {
  const auto first = line.find(':');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const auto second = line.find(':', first + 1);
  if (second != first + 2) return std::nullopt;
  const char type = line[first + 1];
  if (type != 's' && type != 'i' && type != 'b') return std::nullopt;
  return Line{lowerAscii(line.substr(0, first)), type,
              std::string(trimmedBlanks(line.substr(second + 1)))};
}

// A decimal number with an optional sign. A leading zero, which FreeRDP's
// reader would take as octal, makes it none.
std::optional<long long> integerValue(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10 || !base::onlyCharsFrom(digits, "0123456789") ||
      (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  long long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return digits.size() == text.size() ? value : -value;
}

// True for a part the resolver takes as a number: "0x" and hexadecimal
// digits, or decimal digits.
bool numericPart(std::string_view part) {
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    return base::onlyCharsFrom(part.substr(2), "0123456789abcdefABCDEF");
  }
  return !part.empty() && base::onlyCharsFrom(part, "0123456789");
}

// A numeric part's value: hexadecimal after "0x", octal after "0", else
// decimal. Nothing when it holds no digit, a digit its base lacks, or goes
// past 32 bits.
std::optional<std::uint64_t> addressPart(std::string_view part) {
  int radix = 10;
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() > 1 && part[0] == '0') {
    radix = 8;
  }
  if (part.empty() || part.size() > 32) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, radix);
  if (error != std::errc{} || end != part.data() + part.size() || value > 0xFFFFFFFFULL) {
    return std::nullopt;
  }
  return value;
}

// What the resolver makes of a host whose parts are all numbers: an IPv4
// address of one to four parts, the last filling the bytes left, in dotted
// decimal. Nothing for a name; an empty text for a number the resolver may
// read in its own way (a part too large, "08", a bare "0x").
std::optional<std::string> numericIpv4(std::string_view host) {
  const std::vector<std::string_view> texts = common::splitAll(host, '.');
  if (texts.size() > 4 || !std::all_of(texts.begin(), texts.end(), numericPart)) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> parts;
  for (const std::string_view text : texts) {
    const auto part = addressPart(text);
    if (!part) return std::string();
    parts.push_back(*part);
  }
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] > 0xFF) return std::string();
    address |= parts[i] << (24 - 8 * i);
  }
  const unsigned lastBits = 32 - 8 * static_cast<unsigned>(parts.size() - 1);
  if (parts.back() >= (std::uint64_t{1} << lastBits)) return std::string();
  address |= parts.back();
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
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

// A value fit for an argument and for the dialog: bounded, no control,
// newline or format character, nothing that could not be decoded.
bool plainValue(std::string_view value, std::size_t maxUnits) {
  return base::utf16Length(value) <= maxUnits && !hasHiddenCharacter(value);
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
  // What FreeRDP 3's comma list could not carry (programList) is refused
  // too.
  const auto plain = [](const std::string& value) { return plainValue(value, kProgramUnits); };
  if (program.program.empty() || !plain(program.program) || !plain(program.name) ||
      !plain(program.command) || !programList(program)) {
    refused[kBadProgram] = true;
    return std::nullopt;
  }
  return program;
}

// The value of `key` when it is plain; else empty, and `refusal` marked for a
// value that is not.
std::string keptText(const Values& values, const std::string& key, std::size_t maxUnits,
                     std::vector<bool>& refused, Refusal refusal) {
  const auto value = text(values, key);
  if (!value || value->empty()) return std::string();
  if (plainValue(*value, maxUnits)) return *value;
  refused[refusal] = true;
  return std::string();
}

// What the file turns off: "redirectclipboard:i:0", and "audiomode:i:1"
// (sound left at the remote computer) or "audiomode:i:2" (no sound).
launch::Sharing sharingOf(const Values& values) {
  const auto clipboard = number(values, "redirectclipboard");
  const auto audio = number(values, "audiomode");
  return {!(clipboard && *clipboard == 0), !(audio && (*audio == 1 || *audio == 2))};
}

// Marks what the file asks for that no argument will give.
void markRequests(const Values& values, const std::optional<RemoteProgram>& program,
                  std::vector<bool>& refused) {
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
  // RD Web writes a remote program's alias as the shell too; started as the
  // remote program, it is no refusal.
  const auto shell = text(values, "alternate shell");
  refused[kStartProgram] = shell && !shell->empty() && !(program && *shell == program->program);
  refused[kKdcProxy] = nonEmpty(values, "kdcproxyname");
}

}  // namespace

std::optional<Endpoint> parseAddress(std::string_view text, int defaultPort) {
  const auto parts = common::splitAddress(text);
  if (!parts) return std::nullopt;
  const std::string_view host = parts->host;
  const bool bracketed = parts->bracketed;
  const bool ipv6 = host.find(':') != std::string_view::npos;
  if (host.empty() || host.size() > kHostBytes) return std::nullopt;
  if (ipv6 ? !base::onlyCharsFrom(host, kIpv6Chars) || host.find(":::") != std::string_view::npos
           : bracketed || !base::onlyCharsFrom(host, kNameChars) || host.starts_with('-')) {
    return std::nullopt;
  }
  const auto numeric = ipv6 ? std::nullopt : numericIpv4(host);
  if (numeric && numeric->empty()) return std::nullopt;
  const int number = parts->port ? int{*parts->port} : defaultPort;
  if (!isPort(number)) return std::nullopt;
  return Endpoint{numeric ? *numeric : std::string(host), number};
}

std::optional<std::string> programList(const RemoteProgram& program) {
  std::vector<common::CommaField> fields{{"program:", program.program}};
  if (!program.name.empty()) fields.push_back({"name:", program.name});
  if (!program.command.empty()) fields.push_back({"cmd:", program.command});
  return common::commaList(fields);
}

std::string gatewayList(const Gateway& gateway) {
  // FreeRDP 3 takes the port after the last colon and keeps brackets as part
  // of the name, so an IPv6 host goes without them.
  const std::string address = gateway.address.host + ":" + std::to_string(gateway.address.port);
  std::vector<common::CommaField> fields{{"g:", address}};
  if (gateway.detect) fields.push_back({"usage-method:", "detect"});
  return common::commaList(fields).value_or("");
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
  file.username = keptText(values, "username", kUserNameUnits, refused, kBadUserName);
  file.domain = keptText(values, "domain", kDomainUnits, refused, kBadDomain);
  file.gateway = gatewayOf(values, refused);
  file.program = programOf(values, refused);
  file.loadBalanceInfo =
      keptText(values, "loadbalanceinfo", kLoadBalanceUnits, refused, kBadLoadBalance);
  file.sharing = sharingOf(values);
  markRequests(values, file.program, refused);
  refused[kStoredPassword] = password;
  for (std::size_t i = 0; i < kRefusalCount; ++i) {
    if (refused[i]) file.refused.emplace_back(base::kRefusalTexts[i]);
  }
  return file;
}

}  // namespace kestrune::connect
