// Whether the client holds its connection to the server it was told: one of
// its own sockets (its descriptors name socket inodes), established, whose
// far end is the server's or the gateway's address and port. The client's
// other connections (a display reached over TCP, say) do not count.
#pragma once

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "client/server_address.hpp"
#include "common/sock_diag.hpp"

namespace kestrune::client {

using common::SocketFate;
using common::SocketTable;
using common::TcpEndpoint;
using common::TcpSocket;

// The inode of a descriptor's link target "socket:[INODE]"; nothing for any
// other target.
std::optional<unsigned long> socketInode(std::string_view linkTarget);

// A far end that counts: an address and port, or (family 0) any address at
// that port, for a host name that did not resolve.
using Target = TcpEndpoint;

// The targets of `addresses`: each numeric address as it is, each name as
// the resolver gives it now (or any address at its port when it gives none).
std::vector<Target> targetsOf(const std::vector<ServerAddress>& addresses);

// The first of `sockets` that is one of `inodes` and whose far end is one of
// `targets`.
std::optional<TcpSocket> serverSocket(const std::vector<TcpSocket>& sockets,
                                      const std::set<unsigned long>& inodes,
                                      const std::vector<Target>& targets);

// What one look at the client's connection found.
enum class Look {
  Up,          // established
  EndedHere,   // the connection seen up before was closed by the client
  EndedThere,  // the connection seen up before was closed by the server or lost
  Down,        // none seen, or none that can be learnt of
};

// Watches the client `pid`. Once its connection is found, each look asks
// the kernel about that one socket only; the whole table and the client's
// descriptors are read only until it is found again.
class ConnectionWatch {
 public:
  ConnectionWatch(int pid, std::vector<Target> targets);
  // What became of the connection since the last look. A connection that
  // has ended is reported once, then forgotten: the next look searches for
  // a new one (a reconnect).
  Look look();

 private:
  int pid_;
  std::vector<Target> targets_;
  SocketTable table_;
  std::optional<TcpSocket> known_;
};

}  // namespace kestrune::client
