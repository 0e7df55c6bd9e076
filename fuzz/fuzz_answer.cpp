// The redemption answer: the transport's outcome, the HTTP status and the
// body are judged; every JSON object is then taken as connection details and
// turned into session arguments.
//
// Input: one byte of transport flags (bit 0: the transport failed; bit 1: no
// body came), two bytes of status (a first byte below 0x80 stands for 200;
// otherwise the low 15 bits less 256, so -256 to 32511, 0 among them), then
// the body.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "connect/details.hpp"
#include "connect/redeem.hpp"
#include "fuzz/property.hpp"

namespace kestrune::fuzz {
namespace {

using nlohmann::json;

constexpr std::string_view kSafeChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:@\\";

bool isSafe(const std::string& value) {
  const std::size_t units = utf16Units(value);
  return units >= 1 && units <= 199 && onlyFrom(value, kSafeChars);
}

const std::string* stringAt(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

// The port the details ask for, with any fraction dropped, as a wide number.
double portOf(const json& object) {
  const auto found = object.find("port");
  if (found == object.end() || !found->is_number()) return 3389;
  if (found->is_number_unsigned()) return static_cast<double>(found->get<std::uint64_t>());
  if (found->is_number_integer()) return static_cast<double>(found->get<std::int64_t>());
  return std::trunc(found->get<double>());
}

void checkDetails(const json& object) {
  const auto details = connect::checkDetails(object);
  const std::string* host = stringAt(object, "host");
  const std::string* username = stringAt(object, "username");
  const std::string* password = stringAt(object, "password");
  const double port = portOf(object);
  const bool usable = host && username && password && isSafe(*host) && isSafe(*username) &&
                      !password->empty() && !hasNewline(*password) &&
                      password->find('\0') == std::string::npos && port >= 1 && port <= 65535;
  require(details.has_value() == usable, "details are accepted exactly when every check passes");
  if (!details) return;

  require(
      details->host == *host && details->username == *username && details->password == *password,
      "host, user name and password are taken unchanged");
  require(details->port >= 1 && details->port <= 65535 && details->port == port,
          "the port is the number given, in 1 to 65535, or 3389");
  const std::string* name = stringAt(object, "name");
  const bool titled = name && utf16Units(*name) < 100 && !hasNewline(*name);
  require(details->name.has_value() == titled,
          "a title only for a name shorter than 100 units without a newline");
  if (titled) require(*details->name == *name, "the name is taken unchanged");

  const auto args = connect::sessionArgs(*details);
  require(args.size() == (titled ? 4u : 3u), "three session arguments, four with a title");
  require(args[0] == "/v:" + *host + ":" + std::to_string(details->port), "\"/v:HOST:PORT\" first");
  require(args[1] == "/u:" + *username, "\"/u:USER\" second");
  require(args[2] == "/p:" + *password, "\"/p:PASSWORD\" third");
  if (titled) require(args[3] == "/title:远程电脑 - " + *name, "the title last");
  for (const auto& arg : args) require(!hasNewline(arg), "no session argument holds a newline");
}

// Answers that nest deeper than this are no answers.
constexpr int kDeepestAnswer = 512;

// The members anything reads, where they hold no object or array.
json readMembers(const json& object) {
  json kept = json::object();
  for (const char* key : {"host", "username", "password", "port", "name", "error"}) {
    const auto found = object.find(key);
    if (found != object.end() && !found->is_structured()) kept[key] = *found;
  }
  return kept;
}

void checkVerdict(const common::HttpAnswer& answer) {
  const auto verdict = connect::judgeAnswer(answer);
  const auto* alert = std::get_if<connect::Alert>(&verdict);
  if (answer.failed || !answer.body) {
    require(alert && alert->text == connect::kUnreachableAlert,
            "a failed transfer or a missing body is the unreachable alert");
    return;
  }
  // JSON text holds no NUL byte, though the parser stops at one.
  const bool hasNul = answer.body->find('\0') != std::string::npos;
  const json parsed =
      hasNul ? json(json::value_t::discarded) : json::parse(*answer.body, nullptr, false);
  if (!parsed.is_object() || nesting(*answer.body) > kDeepestAnswer) {
    require(alert && alert->text == connect::kContentAlert,
            "a body that is not a JSON object, or nests too deep, is the content alert, "
            "whatever the status");
    return;
  }
  checkDetails(parsed);
  if (answer.status == 200) {
    require(!alert && std::get<json>(verdict) == readMembers(parsed),
            "status 200 hands on the members that are read");
    return;
  }
  const std::string* error = stringAt(parsed, "error");
  require(alert != nullptr, "any status but 200 is an alert");
  require(alert->text == (error ? *error : std::string(connect::kRefusalAlert)),
          "the server's \"error\" text, else the refusal alert");
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune;
  if (size < 3) return 0;
  common::HttpAnswer answer;
  answer.failed = (data[0] & 1) != 0;
  answer.status = data[1] < 0x80 ? 200 : ((data[1] & 0x7F) << 8 | data[2]) - 0x100;
  if ((data[0] & 2) == 0) answer.body = fuzz::textOf(data + 3, size - 3);
  fuzz::checkVerdict(answer);
  return 0;
}
