#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "common/helper_messages.hpp"
#include "helpers/http_curl.hpp"

namespace kestrune::helpers {
namespace {

// An answer larger than the helpers' body limit is no connection-details
// answer; the transfer is stopped rather than buffered without end.
constexpr std::size_t kMaxBody = common::kHelperBodyLimit;
// Debian's trust store, as ca-certificates keeps it.
constexpr const char* kSystemTrustFile = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kSystemTrustFolder = "/etc/ssl/certs";

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t bytes = size * count;
  if (body->size() + bytes > kMaxBody) return 0;  // aborts the transfer
  body->append(data, bytes);
  return bytes;
}

// Ends the transfer once no byte has moved either way for the whole limit.
// libcurl's own low-speed check averages over a window of several seconds and
// so fires late, and its counts leave out headers until a header line is
// whole; this watch counts what the connections themselves have carried,
// every byte of the handshakes and headers among them, and restarts at each
// one.
struct ProgressWatch {
  std::chrono::milliseconds limit{0};  // how long no byte may move
  std::vector<curl_socket_t> sockets;  // the transfer's open connections
  curl_off_t closedBytes = 0;          // carried by connections already closed
  curl_off_t moved = 0;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
};

// Bytes the kernel has received and sent on one connection so far.
curl_off_t connectionBytes(curl_socket_t socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return static_cast<curl_off_t>(info.tcpi_bytes_received + info.tcpi_bytes_sent);
}

curl_off_t allConnectionBytes(const ProgressWatch& watch) {
  curl_off_t bytes = watch.closedBytes;
  for (const curl_socket_t socket : watch.sockets) bytes += connectionBytes(socket);
  return bytes;
}

// The transfer's sockets are opened and closed here, so that the watch knows
// them.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t socket =
      ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket != CURL_SOCKET_BAD) static_cast<ProgressWatch*>(user)->sockets.push_back(socket);
  return socket;
}

int closeSocket(void* user, curl_socket_t socket) {
  auto* watch = static_cast<ProgressWatch*>(user);
  watch->closedBytes += connectionBytes(socket);
  std::erase(watch->sockets, socket);
  return ::close(socket);
}

int watchProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* watch = static_cast<ProgressWatch*>(user);
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t moved = received + sent + allConnectionBytes(*watch);
  if (moved != watch->moved) {
    watch->moved = moved;
    watch->lastMove = now;
    return 0;
  }
  return now - watch->lastMove >= watch->limit ? 1 : 0;  // non-zero aborts
}

// A limit as libcurl's *_MS options take it.
long milliseconds(std::chrono::milliseconds limit) {
  return static_cast<long>(limit.count());
}

// Every option must take: a libcurl that refuses one (an unknown protocol
// list, an option it was built without) would run the exchange otherwise
// than designed, so the exchange then counts as failed.
template <typename Value>
bool set(CURL* easy, CURLoption option, Value value) {
  return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

// The TLS rules of the exchange, set here rather than left to defaults that
// a configuration file could lower: TLS 1.2 at least, the system's trust
// store, the server's certificate and host name checked.
bool configureTls(CURL* easy) {
  return set(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) &&
         set(easy, CURLOPT_SSL_VERIFYPEER, 1L) && set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
         set(easy, CURLOPT_CAINFO, kSystemTrustFile) &&
         set(easy, CURLOPT_CAPATH, kSystemTrustFolder);
}

bool configure(CURL* easy, const common::HttpRequest& request, curl_slist* headers,
               std::string* body, ProgressWatch* watch) {
  return configureTls(easy) && set(easy, CURLOPT_URL, request.address.c_str()) &&
         set(easy, CURLOPT_PROTOCOLS_STR, "http,https") && set(easy, CURLOPT_NOPROXY, "*") &&
         set(easy, CURLOPT_FOLLOWLOCATION, 0L) && set(easy, CURLOPT_NOSIGNAL, 1L) &&
         set(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.limits.connect)) &&
         set(easy, CURLOPT_TIMEOUT_MS, milliseconds(request.limits.overall)) &&
         set(easy, CURLOPT_NOPROGRESS, 0L) && set(easy, CURLOPT_XFERINFOFUNCTION, watchProgress) &&
         set(easy, CURLOPT_XFERINFODATA, watch) &&
         set(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket) &&
         set(easy, CURLOPT_OPENSOCKETDATA, watch) &&
         set(easy, CURLOPT_CLOSESOCKETFUNCTION, closeSocket) &&
         set(easy, CURLOPT_CLOSESOCKETDATA, watch) && set(easy, CURLOPT_HTTPHEADER, headers) &&
         set(easy, CURLOPT_POSTFIELDS, request.body.data()) &&
         set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) &&
         set(easy, CURLOPT_WRITEFUNCTION, collect) && set(easy, CURLOPT_WRITEDATA, body);
}

}  // namespace

common::HttpAnswer postJson(const common::HttpRequest& request) {
  const common::HttpAnswer failed{true, {}, 0};
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return failed;
  // The watch and the body outlive the handle, whose clean-up may still close
  // a connection through the watch.
  ProgressWatch watch;
  watch.limit = request.limits.noProgress;
  std::string body;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  const std::string contentType = "Content-Type: " + request.contentType;
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, contentType.c_str()));
  if (!easy || !headers) return failed;
  if (!configure(easy.get(), request, headers.get(), &body, &watch)) return failed;
  if (curl_easy_perform(easy.get()) != CURLE_OK) return failed;
  common::HttpAnswer answer;
  if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status) != CURLE_OK) {
    return failed;
  }
  answer.body = std::move(body);
  return answer;
}

}  // namespace kestrune::helpers
