#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "platform/http.hpp"

namespace kestrune::platform {
namespace {

constexpr long kTimeoutSeconds = 15;
constexpr std::chrono::seconds kNoProgressLimit{kTimeoutSeconds};
// An answer larger than this is no connection-details answer; the transfer is
// stopped rather than buffered without end.
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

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
// so fires late; this watch restarts at every byte sent or received.
struct ProgressWatch {
  curl_off_t headerBytes = 0;  // the transfer's counts leave the headers out
  curl_off_t moved = 0;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
};

int watchProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* watch = static_cast<ProgressWatch*>(user);
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t moved = received + sent + watch->headerBytes;
  if (moved != watch->moved) {
    watch->moved = moved;
    watch->lastMove = now;
    return 0;
  }
  return now - watch->lastMove >= kNoProgressLimit ? 1 : 0;  // non-zero aborts
}

std::size_t countHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<ProgressWatch*>(user)->headerBytes += static_cast<curl_off_t>(size * count);
  return size * count;
}

void configure(CURL* easy, const HttpRequest& request, curl_slist* headers, std::string* body,
               ProgressWatch* watch) {
  curl_easy_setopt(easy, CURLOPT_URL, request.address.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, watchProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, watch);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, countHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, watch);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
}

}  // namespace

HttpAnswer postJson(const HttpRequest& request) {
  HttpAnswer answer;
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return HttpAnswer{true, {}, 0};
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  const std::string contentType = "Content-Type: " + request.contentType;
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, contentType.c_str()));
  if (!easy || !headers) return HttpAnswer{true, {}, 0};
  std::string body;
  ProgressWatch watch;
  configure(easy.get(), request, headers.get(), &body, &watch);
  if (curl_easy_perform(easy.get()) != CURLE_OK) return HttpAnswer{true, {}, 0};
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(body);
  return answer;
}

}  // namespace kestrune::platform
