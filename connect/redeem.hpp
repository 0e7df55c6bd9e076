// Redeeming a connect link's token at the service's API.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

#include "base/texts.hpp"
#include "common/http.hpp"

namespace kestrune::connect {

// The alerts of a failed redemption.
using base::kConfigAlert;
using base::kContentAlert;
using base::kRefusalAlert;
using base::kUnreachableAlert;

// The redemption address for the API base address, or nothing when the
// address rule refuses it: https with any host, or http with the host
// 127.0.0.1 only.
std::optional<std::string> redemptionAddress(const std::optional<std::string>& apiBase);

// The request for `token`: a POST of {"token":"…"} as JSON.
common::HttpRequest redemptionRequest(const std::string& address, const std::string& token);

// The verdict on the answer: the connection details (a JSON object with status
// 200), or the text of the alert that ends the run.
struct Alert {
  std::string text;
};
using Verdict = std::variant<nlohmann::json, Alert>;
Verdict judgeAnswer(const common::HttpAnswer& answer);

// Exchanges the token for the connection details and goes on to connect, or
// ends the run with the alert for what went wrong. Never returns.
[[noreturn]] void launchWithToken(const std::string& token);

}  // namespace kestrune::connect
