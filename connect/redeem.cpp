/*
 * Trades a token for connection details: the address is checked first, the request is posted, and
 * the answer becomes either a JSON object for connectWithDetails or an alert that ends the run. No
 * request is made when the configured address is refused.
 */
#include "connect/redeem.hpp"

#include "base/alert.hpp"
#include "base/json_text.hpp"
#include "base/settings.hpp"
#include "connect/details.hpp"
#include "platform/fetch.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

// The members of an answer that anything reads: the details (with status
// 200) and the server's message (with any other).
constexpr std::string_view kAnswerMembers[] = {"host", "username", "password",
                                               "port", "name",     "error"};

}  // namespace

std::optional<std::string> redemptionAddress(const std::optional<std::string>& apiBase) {
  if (!apiBase) return std::nullopt;
  std::string address = *apiBase + "/api/connect/redeem";
  const auto parts = platform::parseUri(address);
  if (!parts) return std::nullopt;
  if (parts->scheme == "https") return address;
  if (parts->scheme == "http" && parts->host == "127.0.0.1") return address;
  return std::nullopt;
}

common::HttpRequest redemptionRequest(const std::string& address, const std::string& token) {
  return {address, "application/json", nlohmann::json{{"token", token}}.dump()};
}

Verdict judgeAnswer(const common::HttpAnswer& answer) {
  if (answer.failed || !answer.body) return Alert{kUnreachableAlert};
  // Parsing comes before the status check, so an error page that is not JSON gives the content
  // alert whatever its status.
  auto object = base::parseJsonMembers(*answer.body, kAnswerMembers);
  if (!object) return Alert{kContentAlert};
  if (answer.status == 200) return std::move(*object);
  const auto error = object->find("error");
  // A missing or non-string "error" falls through to the general refusal text; get would throw on
  // another type.
  if (error != object->end() && error->is_string()) return Alert{error->get<std::string>()};
  return Alert{kRefusalAlert};
}

void launchWithToken(const std::string& token) {
  const auto address = redemptionAddress(base::plistValue(base::kApiSetting));
  if (!address) base::alertAndQuit(kConfigAlert);
  const Verdict verdict =
      judgeAnswer(platform::postJsonInFetchProgram(redemptionRequest(*address, token)));
  if (const auto* alert = std::get_if<Alert>(&verdict)) base::alertAndQuit(alert->text);
  connectWithDetails(std::get<nlohmann::json>(verdict));
}

}  // namespace kestrune::connect
