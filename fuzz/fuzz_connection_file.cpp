// The connection-file reader: decoding (UTF-8 and UTF-16, marks), lines, and
// the kept keys. For every input the text is valid UTF-8 of bounded size,
// lines hold no line end, every kept value obeys its rule, the client's
// arguments hold no newline and no NUL, and the dialog names the computer.
//
// The input is the file's bytes.
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "connect/connection_file.hpp"
#include "connect/file_session.hpp"
#include "connect/file_text.hpp"
#include "fuzz/property.hpp"

namespace kestrune::fuzz {
namespace {

constexpr std::string_view kNameChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
constexpr std::string_view kIpv6Chars = "0123456789abcdefABCDEF:.";

// True for well-formed UTF-8: shortest forms of scalar values only.
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (b < 0x80) {
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
    }
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto b1 = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
        (b == 0xF4 && b1 >= 0x90)) {
      return false;
    }
    i += length;
  }
  return true;
}

// True when the text holds a C0 control, DEL or a C1 control (in UTF-8).
bool hasControl(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return hasNewline(utf8);
}

void checkEndpoint(const connect::Endpoint& endpoint) {
  require(!endpoint.host.empty() && endpoint.host.size() <= 253, "a host has 1 to 253 bytes");
  const bool ipv6 = endpoint.host.find(':') != std::string::npos;
  require(onlyFrom(endpoint.host, ipv6 ? kIpv6Chars : kNameChars),
          "a host holds only name characters, or an IPv6 address's");
  require(endpoint.port >= 1 && endpoint.port <= 65535, "a port is 1 to 65535");
}

void checkFile(const connect::ConnectionFile& file) {
  if (file.computer) checkEndpoint(*file.computer);
  if (file.gateway) checkEndpoint(file.gateway->address);
  require(utf16Units(file.username) <= connect::kUserNameUnits && !hasControl(file.username),
          "a kept user name is bounded and plain");
  require(utf16Units(file.domain) <= connect::kDomainUnits && !hasControl(file.domain),
          "a kept domain is bounded and plain");
  if (file.program) {
    for (const std::string* value :
         {&file.program->program, &file.program->name, &file.program->command}) {
      require(value->find_first_of(",\"") == std::string::npos && !hasControl(*value),
              "a remote program's values hold no comma, quote or control character");
    }
    require(!file.program->program.empty(), "a remote program names its program");
  }
  const std::set<std::string> unique(file.refused.begin(), file.refused.end());
  require(unique.size() == file.refused.size() && file.refused.size() <= 18,
          "what was refused is listed once each, from the fixed list");
}

void checkArgs(const connect::ConnectionFile& file) {
  if (!file.computer) return;
  const auto args = connect::fileSessionArgs(file, {file.username, "pw"});
  require(!args.empty() && startsWith(args.front(), "/v:"), "the computer comes first");
  require(args.size() <= 7, "no more than the kept keys' arguments");
  for (const auto& arg : args) {
    require(!hasNewline(arg) && arg.find('\0') == std::string::npos,
            "no argument holds a newline or a NUL");
    require(startsWith(arg, "/"), "every argument is an option of the launcher's");
  }
  const auto dialog = connect::loginDialogFor(file, true);
  require(
      dialog.body.find("远程电脑：" + connect::addressText(*file.computer)) != std::string::npos,
      "the dialog names the computer");
  require(
      dialog.body.find('\0') == std::string::npos && dialog.body.find('\r') == std::string::npos,
      "the dialog's text holds no NUL and no carriage return");
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune::fuzz;
  const std::string bytes = textOf(data, size);
  const std::string text = kestrune::connect::decodeConnectionText(bytes);
  require(validUtf8(text), "the decoded text is valid UTF-8");
  require(text.size() <= 3 * size, "the decoded text is at most three bytes per input byte");
  std::size_t total = 0;
  for (const auto& line : kestrune::connect::textLines(text)) {
    require(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    total += line.size();
  }
  require(total <= text.size(), "the lines hold no more than the text");
  const auto file = kestrune::connect::readConnectionFile(bytes);
  checkFile(file);
  checkArgs(file);
  return 0;
}
