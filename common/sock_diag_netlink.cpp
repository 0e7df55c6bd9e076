/*
 * Asks the kernel about TCP sockets over one netlink descriptor. A question is built by
 * requestFor, sent by ask and read by readAnswers, which hands the socket messages to a callback.
 * established dumps both address families and turns the messages into TcpSocket records; fateOf
 * later sends a record's raw kernel values back to find that one socket, and fateIn judges its
 * state. Since all questions share the descriptor, the answers to one must be read to their end
 * before the next is sent.
 */
#include "common/sock_diag.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace kestrune::common {
namespace {

// The kernel's filter has one bit per state number: TCP_ESTABLISHED is 1, so the mask is 2.
constexpr std::uint32_t kEstablishedOnly = 1U << TCP_ESTABLISHED;

struct Request {
  nlmsghdr header;
  inet_diag_req_v2 diag;
};

Request requestFor(int family, std::uint16_t flags) {
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
  request.diag.sdiag_family = static_cast<std::uint8_t>(family);
  request.diag.sdiag_protocol = IPPROTO_TCP;
  request.diag.idiag_states = kEstablishedOnly;
  return request;
}

TcpSocket socketFrom(const inet_diag_msg& message) {
  TcpSocket socket;
  socket.kernelFamily = message.idiag_family;
  // The raw address words, ports and cookie are kept unconverted, because fateOf must send the
  // kernel the same bytes; local and remote hold the converted form.
  std::memcpy(socket.kernelLocal.data(), message.id.idiag_src, sizeof message.id.idiag_src);
  std::memcpy(socket.kernelRemote.data(), message.id.idiag_dst, sizeof message.id.idiag_dst);
  socket.kernelLocalPort = message.id.idiag_sport;
  socket.kernelRemotePort = message.id.idiag_dport;
  socket.local = endpointFrom(message.idiag_family, message.id.idiag_src, message.id.idiag_sport);
  socket.remote = endpointFrom(message.idiag_family, message.id.idiag_dst, message.id.idiag_dport);
  socket.inode = message.idiag_inode;
  socket.cookie = {message.id.idiag_cookie[0], message.id.idiag_cookie[1]};
  return socket;
}

// Reads the kernel's answers to one request, calling `each` for every
// socket; false on an error or when the answer is not whole.
bool readAnswers(int fd, const std::function<void(const inet_diag_msg&)>& each) {
  alignas(nlmsghdr) char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    int left = static_cast<int>(got);
    // One datagram may hold several messages, and a dump may span several datagrams, so running
    // out of messages here leads to another recv, not to success.
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE) return true;
      if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // ENOENT means no such socket: a complete answer for which each was not called. An error
        // of 0 is an acknowledgement.
        return error->error == 0 || error->error == -ENOENT;
      }
      if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      each(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header)));
      // A request for one socket has one answer and no end mark.
      if (!(header->nlmsg_flags & NLM_F_MULTI)) return true;
    }
  }
}

// The fate of a socket the kernel found in `state`; `sameOwner` when it
// still has the inode it had.
SocketFate fateIn(int state, bool sameOwner) {
  // The inode counts only while established; the closing states are judged by the state alone.
  switch (state) {
    case TCP_ESTABLISHED:
      // The same addresses and cookie under another inode are not ours.
      return sameOwner ? SocketFate::Established : SocketFate::ClosedThere;
    case TCP_FIN_WAIT1:
    case TCP_FIN_WAIT2:
    case TCP_CLOSING:
    case TCP_TIME_WAIT:
      return SocketFate::ClosedHere;
    default:
      return SocketFate::ClosedThere;
  }
}

}  // namespace

TcpEndpoint endpointFrom(int kernelFamily, const std::uint32_t* address, std::uint16_t port) {
  TcpEndpoint endpoint;
  endpoint.port = ntohs(port);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(address);
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (kernelFamily == AF_INET) {
    endpoint.family = 4;
    std::memcpy(endpoint.address.data(), bytes, 4);
  } else if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0) {
    endpoint.family = 4;
    // The twelve prefix bytes are skipped and the last four kept, so that a mapped endpoint equals
    // the plain IPv4 one. The unused bytes stay 0, which matters because the comparison covers all
    // 16.
    std::memcpy(endpoint.address.data(), bytes + 12, 4);
  } else {
    endpoint.family = 6;
    std::memcpy(endpoint.address.data(), bytes, 16);
  }
  return endpoint;
}

// A failed socket call leaves fd_ negative, which ask then reports as false for every question.
SocketTable::SocketTable()
    : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SocketTable::~SocketTable() {
  if (fd_ >= 0) ::close(fd_);
}

bool SocketTable::ask(const void* request, std::size_t size) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return fd_ >= 0 && ::sendto(fd_, request, size, 0, reinterpret_cast<sockaddr*>(&kernel),
                              sizeof kernel) == static_cast<ssize_t>(size);
}

std::optional<std::vector<TcpSocket>> SocketTable::established() {
  std::vector<TcpSocket> sockets;
  for (const int family : {AF_INET, AF_INET6}) {
    Request request = requestFor(family, NLM_F_DUMP);
    if (!ask(&request, sizeof request)) return std::nullopt;
    // Reading to the end mark also clears the descriptor for the next family's request; a failure
    // in either family discards what was collected.
    const bool whole = readAnswers(fd_, [&](const inet_diag_msg& message) {
      if (message.idiag_state == TCP_ESTABLISHED) sockets.push_back(socketFrom(message));
    });
    if (!whole) return std::nullopt;
  }
  return sockets;
}

bool SocketTable::stillEstablished(const TcpSocket& socket) {
  // An empty optional never equals Established, so a kernel that cannot be asked reads as false
  // here; fateOf keeps the two cases apart.
  return fateOf(socket) == SocketFate::Established;
}

std::optional<SocketFate> SocketTable::fateOf(const TcpSocket& socket) {
  Request request = requestFor(socket.kernelFamily, 0);
  // Replaces the established-only mask, because a closing socket is an answer here too.
  request.diag.idiag_states = ~0U;
  request.diag.id.idiag_sport = socket.kernelLocalPort;
  request.diag.id.idiag_dport = socket.kernelRemotePort;
  std::memcpy(request.diag.id.idiag_src, socket.kernelLocal.data(),
              sizeof request.diag.id.idiag_src);
  std::memcpy(request.diag.id.idiag_dst, socket.kernelRemote.data(),
              sizeof request.diag.id.idiag_dst);
  request.diag.id.idiag_cookie[0] = socket.cookie[0];
  request.diag.id.idiag_cookie[1] = socket.cookie[1];
  if (!ask(&request, sizeof request)) return std::nullopt;
  // No answer but the end (ENOENT) is a socket that is gone.
  SocketFate fate = SocketFate::ClosedThere;
  const bool answered = readAnswers(fd_, [&](const inet_diag_msg& message) {
    fate = fateIn(message.idiag_state, message.idiag_inode == socket.inode);
  });
  if (!answered) return std::nullopt;
  return fate;
}

}  // namespace kestrune::common
