// The kernel's table of TCP sockets, asked through NETLINK_SOCK_DIAG (inet
// diag), for the RDP client adapter. The netlink headers stay in its one
// source file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::common {

// An address and port; an IPv4 address, also one mapped into IPv6, is held
// as IPv4 (family 4) in the first four bytes, an IPv6 one as family 6.
struct TcpEndpoint {
  int family = 0;
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const TcpEndpoint&) const = default;
};

struct TcpSocket {
  TcpEndpoint local;
  TcpEndpoint remote;
  unsigned long inode = 0;
  // The kernel's cookie for the socket: it asks for exactly this one later.
  std::array<std::uint32_t, 2> cookie{};
  // As the kernel gave them, for asking again.
  int kernelFamily = 0;
  std::array<std::uint32_t, 4> kernelLocal{};
  std::array<std::uint32_t, 4> kernelRemote{};
  std::uint16_t kernelLocalPort = 0;   // network order
  std::uint16_t kernelRemotePort = 0;  // network order
};

// An endpoint in the form above from the kernel's bytes (network order) of
// an AF_INET or AF_INET6 address.
TcpEndpoint endpointFrom(int kernelFamily, const std::uint32_t* address, std::uint16_t port);

// What became of a socket that `established` gave, by who closed it first.
enum class SocketFate {
  Established,
  // This side closed it first: FIN_WAIT1, FIN_WAIT2, CLOSING or TIME_WAIT,
  // which lasts a minute after the close.
  ClosedHere,
  // The far side closed it first (CLOSE_WAIT, LAST_ACK), or it is gone: reset
  // by either side, or closed through after the far side's close.
  ClosedThere,
};

// One netlink socket for the questions below, closed when the object goes.
class SocketTable {
 public:
  SocketTable();
  ~SocketTable();
  SocketTable(const SocketTable&) = delete;
  SocketTable& operator=(const SocketTable&) = delete;

  // The established TCP sockets of this network namespace, IPv4 and IPv6;
  // nothing when the kernel cannot be asked.
  std::optional<std::vector<TcpSocket>> established();

  // Whether `socket` (as `established` gave it) is still established; the
  // kernel looks up exactly that one, not the whole table.
  bool stillEstablished(const TcpSocket& socket);

  // What became of `socket`, as `stillEstablished` asks; nothing when the
  // kernel cannot be asked.
  std::optional<SocketFate> fateOf(const TcpSocket& socket);

 private:
  bool ask(const void* request, std::size_t size);
  int fd_ = -1;
};

}  // namespace kestrune::common
