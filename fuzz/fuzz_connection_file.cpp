// The connection-file reader: decoding (UTF-8, GB18030 and UTF-16, marks),
// lines, and the kept keys. For every input the text is valid UTF-8 of
// bounded size, lines hold no line end, every kept value obeys its rule, the
// client's arguments hold no newline and no NUL, the dialog names the
// computer on one line of its own, no shown value holds a format character
// or a run of spaces, and (with a FreeRDP 3 build) every comma list comes
// back from FreeRDP 3's own parser with the values the reader kept.
//
// The input is the file's bytes.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#if KESTRUNE_WITH_WINPR
#include <winpr/cmdline.h>
#endif

#include <vector>

#include "common/split.hpp"
#include "connect/connection_file.hpp"
#include "connect/file_session.hpp"
#include "connect/file_text.hpp"
#include "fuzz/property.hpp"

namespace kestrune::fuzz {
namespace {

// Takes a connection file through decoding, line splitting, reading, argument building and the
// login dialog, and tests each result against rules worked out here separately. The entry point
// tests the decoded text and its lines first, then has the same raw bytes read into a
// ConnectionFile. That value goes to checkFile, which tests what was kept, and then to checkArgs,
// which builds the session arguments and the dialog from it, but only when a computer was kept.
// The helpers hold no state between inputs.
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
    // A length still 0 means a byte that cannot begin a character: 0x80 to 0xC1, or 0xF5 and up.
    // The size test must come before the loop, which reads up to text[i + length - 1].
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    // The second byte settles what the ranges above let through: overlong forms after 0xE0 and
    // 0xF0, surrogates after 0xED, and values beyond U+10FFFF after 0xF4. The 0 used for a
    // one-byte character matters to no case, as each needs a longer lead.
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
    // U+0080 to U+009F are written as 0xC2 and one more byte, so the pair is tested together; a
    // byte such as 0x85 alone may be the tail of an ordinary character.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return hasNewline(utf8);
}

// The characters of valid UTF-8 text.
std::vector<char32_t> charsOf(std::string_view utf8) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. Each
    // later byte adds six more, so E8 BF 9C gives 8, then 0x23F, then 0x8FDC.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    chars.push_back(c);
    i += length;
  }
  return chars;
}

// Characters drawn as nothing or that reorder or hide the text around them
// (a reference list of the common ones), and U+FFFD for undecodable bytes.
bool hiddenCharacter(char32_t c) {
  return c == 0xAD || c == 0x61C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFFD || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
         c == 0x2028 || c == 0x2029;
}

// Wide and no-break spaces count too, so a run that mixes kinds, such as U+0020 and then U+3000,
// is still a run.
bool spaceCharacter(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x1680;
}

// The dialog's value lines: the second paragraph of its body.
std::vector<std::string> valueLines(const std::string& body) {
  std::vector<std::string> lines;
  const auto start = body.find("\n\n");
  // A body without an empty line gives no lines, and checkShown then fails on its count of
  // computer lines.
  if (start == std::string::npos) return lines;
  const auto end = body.find("\n\n", start + 2);
  // Without a second empty line, end is npos; the length is then larger than what is left, and
  // substr stops at the end of the body.
  const std::string_view block = std::string_view(body).substr(start + 2, end - start - 2);
  for (const std::string_view line : common::splitAll(block, '\n')) lines.emplace_back(line);
  return lines;
}

void checkShown(const std::string& body, const connect::Endpoint& computer) {
  std::size_t computerLines = 0;
  for (const std::string& line : valueLines(body)) {
    const auto chars = charsOf(line);
    // Starts afresh for each line, so a space ending one line and a space beginning the next are
    // no run.
    bool space = false;
    for (const char32_t c : chars) {
      require(!hiddenCharacter(c), "no shown value holds a hidden character");
      require(!(space && spaceCharacter(c)), "no shown value holds a run of spaces");
      space = spaceCharacter(c);
    }
    // The 16 units beyond the limit leave room for what a line holds besides its value; the label
    // 远程电脑： alone takes five.
    require(utf16Units(line) <= connect::kShownUnits + 16, "a shown value is cut to its length");
    if (startsWith(line, "远程电脑：")) ++computerLines;
  }
  // None would leave the user without the computer's name, and two would mean that another line
  // passes for it.
  require(computerLines == 1, "the computer is named on one line");
  // The leading line feed ties the match to the start of a line. A host longer than the shown
  // limit is exempt, because its line may be cut.
  require(body.find("\n远程电脑：" + connect::addressText(computer)) != std::string::npos ||
              computer.host.size() > connect::kShownUnits,
          "the dialog names the computer as the client reaches it");
}

#if KESTRUNE_WITH_WINPR
// The list as FreeRDP 3's own comma-list parser splits it; nothing when it
// refuses it.
std::optional<std::vector<std::string>> freeRdpFields(const std::string& list) {
  std::size_t count = 0;
  char** fields = CommandLineParseCommaSeparatedValues(list.c_str(), &count);
  if (fields == nullptr) return std::nullopt;
  // The array belongs to the parser's allocation, so its fields are copied into strings before it
  // is released.
  std::vector<std::string> out(fields, fields + count);
  CommandLineParserFree(fields);
  return out;
}

// Both dereferences below rest on a rule of fileSessionArgs: an /app: argument appears only with a
// kept program, and a /gateway: argument only with a kept gateway.
void checkLists(const connect::ConnectionFile& file, const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (startsWith(arg, "/app:")) {
      const auto& program = *file.program;
      // The order is program, name, command, and an empty name or command is left out: program "a"
      // with command "b" must come back as "program:a" and "cmd:b".
      std::vector<std::string> expected{"program:" + program.program};
      if (!program.name.empty()) expected.push_back("name:" + program.name);
      if (!program.command.empty()) expected.push_back("cmd:" + program.command);
      // A refused list is an empty optional, which equals no vector, so a refusal fails here as
      // well.
      require(freeRdpFields(arg.substr(5)) == expected,
              "FreeRDP 3 reads the remote program's values as kept");
    }
    if (startsWith(arg, "/gateway:")) {
      const auto fields = freeRdpFields(arg.substr(9));
      require(fields && !fields->empty() && startsWith(fields->front(), "g:"),
              "FreeRDP 3 reads the gateway");
      const std::string address = fields->front().substr(2);
      // The last colon parts host and port, because an IPv6 host has colons of its own: "a::b:443"
      // gives "a::b" and "443".
      const auto colon = address.rfind(':');
      require(colon != std::string::npos &&
                  address.substr(0, colon) == file.gateway->address.host &&
                  address.substr(colon + 1) == std::to_string(file.gateway->address.port),
              "FreeRDP 3 reads the gateway's host and port as kept");
    }
  }
}
#else
// Keeps the call in checkArgs valid in a build without WinPR, where the comma lists go untested.
void checkLists(const connect::ConnectionFile&, const std::vector<std::string>&) {}
#endif

void checkEndpoint(const connect::Endpoint& endpoint) {
  require(!endpoint.host.empty() && endpoint.host.size() <= 253, "a host has 1 to 253 bytes");
  // A name can hold no colon, so one colon is enough to mark the host as IPv6 and choose its
  // alphabet.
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
    // Both flags gather over all three values, since these share one comma list: a single quote in
    // the name and a double quote in the command break the rule together.
    bool singleQuote = false;
    bool doubleQuote = false;
    for (const std::string* value :
         {&file.program->program, &file.program->name, &file.program->command}) {
      require(value->find(',') == std::string::npos && !hasControl(*value),
              "a remote program's values hold no comma or control character");
      singleQuote = singleQuote || value->find('\'') != std::string::npos;
      doubleQuote = doubleQuote || value->find('"') != std::string::npos;
      // Size less last + 1 is the length of the closing run of backslashes: with size 3, a last
      // other character at index 0 gives 2 and passes, at index 1 gives 1 and fails. For npos the
      // whole value is the run, and an empty value counts 0.
      const auto last = value->find_last_not_of('\\');
      require((value->size() - (last == std::string::npos ? 0 : last + 1)) % 2 == 0,
              "no remote program's value ends in an odd run of backslashes");
    }
    require(!(singleQuote && doubleQuote), "a remote program's values hold one kind of quote");
    require(!file.program->program.empty(), "a remote program names its program");
  }
  // The set drops repeats, so equal sizes prove that no entry occurs twice.
  const std::set<std::string> unique(file.refused.begin(), file.refused.end());
  require(unique.size() == file.refused.size() && file.refused.size() <= 21,
          "what was refused is listed once each, from the fixed list");
}

void checkArgs(const connect::ConnectionFile& file) {
  if (!file.computer) return;
  const auto args = connect::fileSessionArgs(file, {file.username, "pw"});
  require(!args.empty() && startsWith(args.front(), "/v:"), "the computer comes first");
  require(args.size() <= 8, "no more than the kept keys' arguments");
  for (const auto& arg : args) {
    // Arguments reach the client one per line, so a newline would split one into two, and a NUL
    // would end it early wherever it is read as a C string.
    require(!hasNewline(arg) && arg.find('\0') == std::string::npos,
            "no argument holds a newline or a NUL");
    require(startsWith(arg, "/"), "every argument is an option of the launcher's");
  }
  checkLists(file, args);
  const auto dialog = connect::loginDialogFor(file, "/home/u/office.rdp", true);
  checkShown(dialog.body, *file.computer);
  // Covers the whole body, while checkShown tests single characters in the value lines only.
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
  // The bound can be reached: U+FFFD takes three bytes and may stand for a single undecodable one.
  require(text.size() <= 3 * size, "the decoded text is at most three bytes per input byte");
  std::size_t total = 0;
  for (const auto& line : kestrune::connect::textLines(text)) {
    require(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    total += line.size();
  }
  // Dropped line ends may make the sum smaller; a larger one would mean that some text was given
  // out twice.
  require(total <= text.size(), "the lines hold no more than the text");
  const auto file = kestrune::connect::readConnectionFile(bytes);
  // Comes before checkArgs so that a bad kept value is reported as such, and not through an
  // argument built from it.
  checkFile(file);
  checkArgs(file);
  return 0;
}
