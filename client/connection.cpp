/*
 * Finds the client's TCP connection to its server and follows it. Server addresses are resolved
 * into targets beforehand, and a search then looks for an established socket that goes to a target
 * and whose inode is among the client's descriptors under /proc. The socket found is kept in
 * known_, which switches later looks from searching to asking for that socket's fate, until it
 * ends.
 */
#include "client/connection.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

namespace kestrune::client {
namespace {

constexpr std::string_view kSocketPrefix = "socket:[";

std::optional<unsigned long> decimal(std::string_view digits) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be digits: "12a" stops early and a value too large for unsigned long sets
  // the error, so both give nothing.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::set<unsigned long> socketInodesOf(int pid) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  // A process that has gone, or whose folder may not be read, simply has no sockets.
  if (dir == nullptr) return inodes;
  while (const dirent* entry = ::readdir(dir)) {
    char target[64];
    // readlinkat adds no terminating zero, so the length comes from its result. Entries that are
    // not links, such as "." and "..", fail here and are skipped.
    const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target);
    if (n <= 0) continue;
    if (auto inode = socketInode(std::string_view(target, static_cast<std::size_t>(n)))) {
      inodes.insert(*inode);
    }
  }
  ::closedir(dir);
  return inodes;
}

Target targetFrom(const sockaddr* address, std::uint16_t port) {
  // Zeroed first because an IPv4 address fills only the first of the four words.
  std::uint32_t bytes[4] = {};
  int family = AF_INET;
  if (address->sa_family == AF_INET6) {
    family = AF_INET6;
    std::memcpy(bytes, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
  } else {
    std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
  }
  return common::endpointFrom(family, bytes, htons(port));
}

void addResolved(const ServerAddress& server, std::vector<Target>* targets) {
  addrinfo hints{};
  // Without a socket type the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(server.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    Target anyAddress;
    anyAddress.port = server.port;
    targets->push_back(anyAddress);
    return;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
      targets->push_back(targetFrom(entry->ai_addr, server.port));
    }
  }
  ::freeaddrinfo(found);
}

bool matches(const TcpEndpoint& remote, const Target& target) {
  if (remote.port != target.port) return false;
  return target.family == 0 || remote == target;
}

}  // namespace

std::optional<unsigned long> socketInode(std::string_view linkTarget) {
  // "socket:[4711]" leaves "4711", and "socket:[]" leaves an empty text, which decimal refuses.
  if (!linkTarget.starts_with(kSocketPrefix) || !linkTarget.ends_with(']')) return std::nullopt;
  linkTarget.remove_prefix(kSocketPrefix.size());
  linkTarget.remove_suffix(1);
  return decimal(linkTarget);
}

std::vector<Target> targetsOf(const std::vector<ServerAddress>& addresses) {
  std::vector<Target> targets;
  for (const ServerAddress& address : addresses) addResolved(address, &targets);
  return targets;
}

std::optional<TcpSocket> serverSocket(const std::vector<TcpSocket>& sockets,
                                      const std::set<unsigned long>& inodes,
                                      const std::vector<Target>& targets) {
  for (const TcpSocket& socket : sockets) {
    // Another process may be connected to the same server; its sockets are dropped here.
    if (!inodes.contains(socket.inode)) continue;
    const auto far = [&](const Target& target) { return matches(socket.remote, target); };
    if (std::any_of(targets.begin(), targets.end(), far)) return socket;
  }
  return std::nullopt;
}

ConnectionWatch::ConnectionWatch(int pid, std::vector<Target> targets)
    : pid_(pid), targets_(std::move(targets)) {}

Look ConnectionWatch::look() {
  if (known_) {
    const auto fate = table_.fateOf(*known_);
    // No answer about the socket is not taken as its end: known_ is kept, and the next look asks
    // about it again.
    if (!fate) return Look::Down;
    if (*fate == SocketFate::Established) return Look::Up;
    known_.reset();
    return *fate == SocketFate::ClosedHere ? Look::EndedHere : Look::EndedThere;
  }
  if (targets_.empty()) return Look::Down;
  const auto sockets = table_.established();
  if (!sockets) return Look::Down;
  // The client's descriptors are read only when some socket goes to the
  // server at all.
  std::vector<TcpSocket> candidates;
  std::copy_if(sockets->begin(), sockets->end(), std::back_inserter(candidates),
               [&](const TcpSocket& socket) {
                 return std::any_of(targets_.begin(), targets_.end(), [&](const Target& target) {
                   return matches(socket.remote, target);
                 });
               });
  if (candidates.empty()) return Look::Down;
  // The candidates already go to a target, so in effect the inodes decide. When none belongs to
  // the client, known_ stays empty.
  known_ = serverSocket(candidates, socketInodesOf(pid_), targets_);
  return known_ ? Look::Up : Look::Down;
}

}  // namespace kestrune::client
