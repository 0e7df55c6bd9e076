// Reading a connection file (".rdp") without trusting it: its bytes decoded
// to text, its lines read as "key:type:value", and only the keys that name
// the computer, the user, a gateway and a remote program kept, each checked.
// Everything else the file asks for is dropped and listed in plain words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::connect {

// The largest connection file read, in bytes; real ones hold a few KB.
inline constexpr std::size_t kConnectionFileLimit = 1024 * 1024;

// The most characters (UTF-16 units) a kept text value may hold.
inline constexpr std::size_t kUserNameUnits = 256;
inline constexpr std::size_t kDomainUnits = 255;
inline constexpr std::size_t kProgramUnits = 260;

struct Endpoint {
  std::string host;  // a name, IPv4 or IPv6 address, without brackets
  int port = 0;      // 1 to 65535
};

struct Gateway {
  Endpoint address;
  bool detect = false;  // use it only when the computer cannot be reached directly
};

struct RemoteProgram {
  std::string program;
  std::string name;     // may be empty
  std::string command;  // its command line; may be empty
};

struct ConnectionFile {
  std::optional<Endpoint> computer;  // nothing: the file names no usable computer
  std::string username;              // empty when absent or unusable
  std::string domain;
  std::optional<Gateway> gateway;
  std::optional<RemoteProgram> program;
  // What the file asked for and will not get, in plain words, each once, in
  // a fixed order.
  std::vector<std::string> refused;
};

// The kept keys of the file in `bytes` and what it asked for in vain. Keys are
// compared without regard to case; the last line with a key wins.
ConnectionFile readConnectionFile(std::string_view bytes);

// The host and optional port of an address as a connection file writes it:
// "name", "name:port", "1.2.3.4:port", "[v6]", "[v6]:port" or a bare IPv6
// address. Nothing when any part is unusable.
std::optional<Endpoint> parseAddress(std::string_view text, int defaultPort);

}  // namespace kestrune::connect
