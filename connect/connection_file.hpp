// Reading a connection file (".rdp") without trusting it: its bytes decoded
// to text, its lines read as "key:type:value", and only the keys that name
// the computer, the user, a gateway, a remote program and the connection
// broker's cookie kept, each checked, and those that turn off the clipboard
// or the sound. Everything else the file asks for is dropped and listed in
// plain words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/login_types.hpp"
#include "launch/fixed_args.hpp"

namespace kestrune::connect {

// The largest connection file read, in bytes; real ones hold a few KB.
inline constexpr std::size_t kConnectionFileLimit = 1024 * 1024;

// The most characters (UTF-16 units) a kept text value may hold.
inline constexpr std::size_t kUserNameUnits = common::kUserNameUnits;
inline constexpr std::size_t kDomainUnits = 255;
inline constexpr std::size_t kProgramUnits = 260;
inline constexpr std::size_t kLoadBalanceUnits = 512;
// The longest host name.
inline constexpr std::size_t kHostBytes = 253;

struct Endpoint {
  // A name, an IPv4 address in dotted decimal, or an IPv6 address without
  // brackets: the host the client will connect to, as it will read it.
  std::string host;
  int port = 0;  // 1 to 65535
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
  std::string loadBalanceInfo;  // the connection broker's routing cookie; may be empty
  launch::Sharing sharing;      // less than the fixed arguments when the file asks so
  // What the file asked for and will not get, in plain words, each once, in
  // a fixed order.
  std::vector<std::string> refused;
};

// The kept keys of the file in `bytes` and what it asked for in vain. Keys are
// compared without regard to case; the last line with a key wins. Values are
// taken without the spaces and tabs around them, numbers in decimal with an
// optional sign, as FreeRDP's and Windows' readers take them.
ConnectionFile readConnectionFile(std::string_view bytes);

// The host and optional port of an address as a connection file writes it:
// "name", "name:port", "1.2.3.4:port", "[v6]", "[v6]:port" or a bare IPv6
// address. Nothing when any part is unusable. A host that the resolver reads
// as an IPv4 address ("0177.0.0.1", "127.1", "0x7f000001", "2130706433")
// comes back in dotted decimal; one that would overflow counts as unusable.

std::optional<Endpoint> parseAddress(std::string_view text, int defaultPort);

// The remote program as FreeRDP 3's "/app:" option takes it:
// "program:P,name:N,cmd:C", written by its comma-list parser's rules; nothing
// when that parser could not give back every value as it is.
std::optional<std::string> programList(const RemoteProgram& program);

// The gateway as FreeRDP 3's "/gateway:" option takes it: "g:HOST:PORT", an
// IPv6 host without brackets, then ",usage-method:detect" when it is used
// only when needed.
std::string gatewayList(const Gateway& gateway);

}  // namespace kestrune::connect
