// Whether a process holds an established TCP connection, from the kernel's
// tables in /proc: its descriptors name socket inodes, /proc/PID/net/tcp and
// tcp6 list each socket's state and inode.
#pragma once

#include <optional>
#include <set>
#include <string_view>

namespace kestrune::client {

// The inode of a descriptor's link target "socket:[INODE]"; nothing for any
// other target.
std::optional<unsigned long> socketInode(std::string_view linkTarget);

// The inodes of the established sockets (state 01) in a /proc/net/tcp or
// tcp6 table; its heading line and malformed lines are passed over.
std::set<unsigned long> establishedInodes(std::string_view table);

// Whether the process `pid` holds an established TCP connection; false when
// its tables cannot be read.
bool holdsEstablishedConnection(int pid);

}  // namespace kestrune::client
