/*
 * Resolves a host, asks the kernel over a routing netlink socket which route leads to its address,
 * and turns the interface index in the reply into a name. The address goes from resolver to
 * request as raw network-order bytes, so IPv4 and IPv6 share one path and differ only in family
 * and length. A failed lookup, send, receive or name search ends the query with nothing, and the
 * socket closes with the call.
 */
#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

#include "common/descriptor.hpp"
#include "platform/route.hpp"

namespace kestrune::platform {
namespace {

// How long the kernel's answer is waited for; it comes at once when the
// kernel answers at all.
constexpr time_t kAnswerWaitSeconds = 5;

struct Destination {
  int family = AF_UNSPEC;
  std::array<unsigned char, 16> bytes{};
  std::size_t length = 0;
};

std::optional<Destination> resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  Destination destination;
  destination.family = found->ai_family;
  if (found->ai_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    destination.length = sizeof in->sin_addr;
    std::memcpy(destination.bytes.data(), &in->sin_addr, destination.length);
  } else if (found->ai_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    destination.length = sizeof in6->sin6_addr;
    std::memcpy(destination.bytes.data(), &in6->sin6_addr, destination.length);
  }
  freeaddrinfo(found);
  // A family other than the two above leaves the length at 0, and no request could be built from
  // it.
  if (destination.length == 0) return std::nullopt;
  return destination;
}

// The message as it goes out: the three parts must follow each other without a gap, because the
// kernel finds the attribute by offset from the header.
struct RouteRequest {
  nlmsghdr header;
  rtmsg route;
  std::array<char, 64> attributes;
};

RouteRequest makeRequest(const Destination& destination) {
  RouteRequest request{};
  request.route.rtm_family = static_cast<unsigned char>(destination.family);
  // The prefix length is counted in bits and covers the whole address: 4 bytes give 32, 16 bytes
  // give 128.
  request.route.rtm_dst_len = static_cast<unsigned char>(destination.length * 8);
  auto* attribute = reinterpret_cast<rtattr*>(request.attributes.data());
  attribute->rta_type = RTA_DST;
  attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(destination.length));
  std::memcpy(RTA_DATA(attribute), destination.bytes.data(), destination.length);
  // For IPv4 this is 28 bytes of headers plus an 8-byte attribute, 36 in all; for IPv6 it is 28
  // plus 20, so 48. The sender passes this length to the socket, which keeps the unused rest of
  // the attribute room out of the message.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_ALIGN(attribute->rta_len);
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  return request;
}

// The output interface index in the kernel's answer, or 0.
unsigned interfaceIndex(const char* data, std::size_t size) {
  for (auto* header = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(header, size);
       header = NLMSG_NEXT(header, size)) {
    // An error reply has another type and is passed over, so a refused request ends in 0.
    if (header->nlmsg_type != RTM_NEWROUTE) continue;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    int length = static_cast<int>(RTM_PAYLOAD(header));
    for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
      if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
        int index = 0;
        std::memcpy(&index, RTA_DATA(attribute), sizeof index);
        return index > 0 ? static_cast<unsigned>(index) : 0;
      }
    }
  }
  return 0;
}

}  // namespace

std::optional<std::string> outgoingInterface(const std::string& host) {
  const auto destination = resolve(host);
  if (!destination) return std::nullopt;
  const common::Descriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!socket.valid()) return std::nullopt;
  timeval timeout{kAnswerWaitSeconds, 0};
  // Without the time-out, recv would block for as long as no reply comes.
  setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  RouteRequest request = makeRequest(*destination);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(socket.get(), &request, request.header.nlmsg_len, 0,
             reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return std::nullopt;
  }
  // The buffer is read in place as netlink headers, hence the alignment.
  alignas(nlmsghdr) std::array<char, 8192> reply{};
  const ssize_t received = recv(socket.get(), reply.data(), reply.size(), 0);
  if (received <= 0) return std::nullopt;
  const unsigned index = interfaceIndex(reply.data(), static_cast<std::size_t>(received));
  if (index == 0) return std::nullopt;
  std::array<char, IF_NAMESIZE> name{};
  if (if_indextoname(index, name.data()) == nullptr) return std::nullopt;
  return std::string(name.data());
}

}  // namespace kestrune::platform
