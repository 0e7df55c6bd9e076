// The open event and the connect link: the command-line arguments that form
// the open event, the link's host and query items, and the token tests.
//
// The input is the argument vector, arguments separated by NUL bytes (an
// argument can hold no NUL). Each argument is also taken as a link and as a
// query on its own.
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "connect/event_items.hpp"
#include "connect/link.hpp"
#include "fuzz/property.hpp"

namespace kestrune::fuzz {
namespace {

// Compares the open event and the link code with a second, simple parser built here from plain
// string operations. Each input becomes an argument list; checkOpenEvent walks it in step with the
// items made from it, and then every argument goes through checkLink and checkQueryItems, even one
// the open event skips. The parser here splits on the raw separators first and decodes the pieces
// afterwards, so an escaped '&', '=' or '@' does not separate anything. Only the working folder is
// read from outside the input.
constexpr std::string_view kTokenAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

// Fixed ASCII ranges depend on no locale and, unlike std::isalpha, accept a negative char.
bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding: nothing for a malformed escape or one that gives NUL.
std::optional<std::string> decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the '%': in "%4" i + 2 equals the size, and the whole text is
    // refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // "%74" gives 7 * 16 + 4 = 116, the letter 't'. A '+' is copied as it stands and does not
    // become a space.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Decoding is all or nothing: "%41%zz" comes back as written, not as "A%zz".
std::string decodedOrWritten(std::string_view text) {
  return decode(text).value_or(std::string(text));
}

// The scheme's length (without the colon) when the text begins with one.
std::optional<std::size_t> schemeLength(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  // The run must end at a colon: "a.rdp" has no scheme, "a.rdp:x" has one of length 5, and
  // "dir/a:b" has none because the '/' ends the run first.
  if (i == text.size() || text[i] != ':') return std::nullopt;
  return i;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The host an address names, decoded, with user part and port removed; an
// IP literal keeps its brackets. Nothing without an authority.
std::optional<std::string> hostOf(std::string_view link) {
  const auto scheme = schemeLength(link);
  if (!scheme) return std::nullopt;
  std::string_view rest = link.substr(*scheme + 1);
  if (!startsWith(rest, "//")) return std::nullopt;
  rest.remove_prefix(2);
  // Cutting the authority off first keeps an '@' or ':' in the path or query from shifting the
  // host.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The last '@' ends the user part, so "a@b@connect" names "connect".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // Returned before the port search, which could cut at a colon inside the brackets. Without a ']'
  // the sum npos + 1 wraps to 0 and the host is empty.
  if (startsWith(authority, "[")) return std::string(authority.substr(0, authority.find(']') + 1));
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    // Only digits are dropped as a port: "connect:80" becomes "connect", while "connect:x" stays
    // whole.
    if (onlyFrom(authority.substr(colon + 1), "0123456789")) authority = authority.substr(0, colon);
  }
  return decodedOrWritten(authority);
}

// The query as written: after the first "?", up to the fragment.
std::optional<std::string_view> queryOf(std::string_view link) {
  // The fragment goes first, so a '?' after a '#' begins no query. The result is a view into the
  // link and lives no longer than its text.
  link = link.substr(0, link.find('#'));
  const auto question = link.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  return link.substr(question + 1);
}

// The value of the last item named "t"; nothing when it has none.
std::optional<std::string> lastToken(std::string_view query) {
  std::optional<std::string> token;
  for (;;) {
    const auto ampersand = query.find('&');
    const std::string_view item = query.substr(0, ampersand);
    const auto equals = item.find('=');
    // The name is compared after decoding, so "%74=x" is an item named "t" as well.
    if (decodedOrWritten(item.substr(0, equals)) == "t") {
      // Each such item replaces the one before, even with nothing: "t=a&t" gives no value, while
      // "t=a&t=" gives an empty one.
      token = equals == std::string_view::npos
                  ? std::nullopt
                  : std::optional(decodedOrWritten(item.substr(equals + 1)));
    }
    if (ampersand == std::string_view::npos) return token;
    query.remove_prefix(ampersand + 1);
  }
}

bool isToken(const std::string& token) {
  return token.size() >= 16 && token.size() <= 200 && onlyFrom(token, kTokenAlphabet);
}

// True for "kestrune://connect?QUERY" whose query holds only unreserved
// characters, "&", "=" and well-formed escapes: a link every parser reads
// the same way.
bool isPlainConnectLink(std::string_view link) {
  constexpr std::string_view prefix = "kestrune://connect?";
  if (!startsWith(link, prefix)) return false;
  const std::string_view query = link.substr(prefix.size());
  for (std::size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    if (c == '%') {
      if (i + 2 >= query.size()) return false;
      // "%00" passes here although decode refuses it. lastToken then keeps that value as written,
      // and its '%' is outside the token alphabet, so no token is expected.
      if (hexValue(query[i + 1]) < 0 || hexValue(query[i + 2]) < 0) return false;
      i += 2;
    } else if (!(isAlpha(c) || isDigit(c) || onlyFrom(std::string_view(&c, 1), "-._~&="))) {
      return false;
    }
  }
  return true;
}

void checkQueryItems(const std::string& query) {
  const auto items = connect::queryItems(query);
  std::size_t ampersands = 0;
  for (char c : query) ampersands += c == '&';
  // An empty query counts as one item with an empty name. The equal count also lets the loop pair
  // items and written pieces one to one.
  require(items.size() == ampersands + 1, "one query item per '&' and one more");
  std::string_view rest = query;
  for (const auto& item : items) {
    const auto ampersand = rest.find('&');
    const std::string_view written = rest.substr(0, ampersand);
    // The first '=' divides: "a=b=c" has the value "b=c", "a=" has an empty value and "a" has
    // none.
    const auto equals = written.find('=');
    require(item.name == decodedOrWritten(written.substr(0, equals)),
            "an item's name is its decoded text before the first '='");
    require(item.value.has_value() == (equals != std::string_view::npos),
            "an item has a value exactly when it holds '='");
    if (item.value) {
      require(*item.value == decodedOrWritten(written.substr(equals + 1)),
              "an item's value is its decoded text after the first '='");
    }
    rest.remove_prefix(ampersand == std::string_view::npos ? rest.size() : ampersand + 1);
  }
}

// Works in two directions. Any accepted link must keep every rule of the first block, but a
// refusal is judged only for a plain connect link, since parsers may read other spellings
// differently.
void checkLink(const std::string& link) {
  const auto token = connect::tokenFromLink(link);
  if (token) {
    require(isToken(*token), "an accepted token is 16 to 200 characters of the alphabet");
    require(connect::isValidToken(*token), "an accepted token passes the token test");
    require(hostOf(link) == std::optional<std::string>("connect"),
            "a link is accepted only with the host exactly \"connect\"");
    const auto query = queryOf(link);
    require(query && lastToken(*query) == token, "the last item named \"t\" gives the token");
  }
  if (isPlainConnectLink(link)) {
    // The prefix holds a '?' and a plain query holds no '#', so queryOf gives a query here and the
    // dereference is valid.
    const auto expected = lastToken(*queryOf(link));
    require(token == (expected && isToken(*expected) ? expected : std::nullopt),
            "a plain connect link is accepted exactly when its last \"t\" is a token");
  }
}

// Empty when getcwd fails, for instance when the path and its closing NUL need more than 4096
// bytes.
std::string workingFolder() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

void checkOpenEvent(const std::vector<std::string>& arguments) {
  const auto items = connect::openEventFrom(arguments);
  const std::string cwd = workingFolder();
  // Counts the items matched so far. Items must stand in argument order, so each one is compared
  // with the argument it came from.
  std::size_t next = 0;
  for (const auto& argument : arguments) {
    if (argument.empty() || argument[0] == '-') continue;
    require(next < items.size(), "every argument not beginning with '-' is an open item");
    const auto& item = items[next++];
    const auto scheme = schemeLength(argument);
    if (!scheme) {
      require(item.kind == connect::OpenItem::Kind::File, "an argument without a scheme is a file");
      // In the folder "/" no second slash is added, so "a.rdp" becomes "/a.rdp". Parts such as
      // ".." are expected to stay as written.
      const std::string expected =
          argument[0] == '/' ? argument : cwd + (cwd.ends_with('/') ? "" : "/") + argument;
      require(item.text == expected, "a plain path is made absolute against the working folder");
    } else if (item.kind == connect::OpenItem::Kind::File) {
      // Schemes ignore case, so "FILE:" has to be taken as a file address too.
      require(lower(argument.substr(0, *scheme)) == "file", "only a file address is a file");
      require(item.text.empty() || startsWith(item.text, "/"),
              "a file address gives an absolute path, or none when it names no local path");
    } else {
      require(lower(argument.substr(0, *scheme)) != "file", "every file address is a file");
      require(item.text == argument, "a link is passed on as written");
      checkLink(item.text);
    }
  }
  // With the test of next inside the loop this makes the match exact: no item missing and none
  // left over.
  require(next == items.size(), "the open event holds no item of its own");
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune::fuzz;
  const std::string input = textOf(data, size);
  std::vector<std::string> arguments;
  std::string_view rest = input;
  // Empty pieces are kept: empty input gives one empty argument, and a NUL at the end adds an
  // empty last one.
  for (;;) {
    const auto nul = rest.find('\0');
    arguments.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  checkOpenEvent(arguments);
  for (const auto& argument : arguments) {
    checkLink(argument);
    checkQueryItems(argument);
  }
  return 0;
}
