/*
 * Turns dialogs, sign-ins, HTTP requests and answers into length-framed messages and back. Each
 * writer lists its values in a fixed order through encodeFields, and the matching reader takes
 * them by position, so the two must change together. The readers cut a message with fieldViews,
 * directly or through decodeFields, then check the number of fields before indexing, and answer
 * nothing when a check fails. Views borrow the message's bytes, while the results own their texts.
 * An HTTP answer is the exception in writing: only its head is built here, and the body's bytes
 * follow it separately.
 */
#include "common/helper_messages.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace kestrune::common {
namespace {

constexpr const char* kFailed = "failed";
constexpr const char* kAnswer = "answer";
constexpr std::chrono::milliseconds kLongestLimit = std::chrono::hours(1);

// A length: decimal digits only, no sign, no leading zero but for 0 itself.
std::optional<std::size_t> lengthFrom(std::string_view digits) {
  // Twelve digits allow up to 999999999999; `007` is refused, so each length has one spelling.
  if (digits.empty() || digits.size() > 12 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // from_chars stops at the first character that is no digit, so end shows whether all were used:
  // `12x` stops after `12` and is refused.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return length;
}

// Unlike lengthFrom, this takes a minus sign and leading zeros, as from_chars does for a signed
// type.
std::optional<long> statusFrom(std::string_view digits) {
  long status = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return status;
}

}  // namespace

std::string encodeFields(const std::vector<std::string>& fields) {
  std::string message;
  for (const auto& field : fields) {
    message.append(std::to_string(field.size())).push_back('\n');
    message.append(field);
  }
  return message;
}

namespace {

// The fields as views into `bytes`; nothing past `most` fields.
std::optional<std::vector<std::string_view>> fieldViews(
    std::string_view bytes, std::size_t most = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::string_view> fields;
  while (!bytes.empty()) {
    // Checked before the next field is parsed, so the list never grows past most; a message with
    // exactly most fields still passes.
    if (fields.size() == most) return std::nullopt;
    const auto newline = bytes.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    const auto length = lengthFrom(bytes.substr(0, newline));
    bytes.remove_prefix(newline + 1);
    // A length beyond the remaining bytes means a cut message. `2\nhi0\n` gives `hi` and an empty
    // field, and empty input gives an empty list, not a failure.
    if (!length || *length > bytes.size()) return std::nullopt;
    fields.push_back(bytes.substr(0, *length));
    bytes.remove_prefix(*length);
  }
  return fields;
}

}  // namespace

std::optional<std::vector<std::string>> decodeFields(std::string_view bytes) {
  const auto views = fieldViews(bytes);
  if (!views) return std::nullopt;
  return std::vector<std::string>(views->begin(), views->end());
}

std::string dialogMessage(const Dialog& dialog) {
  std::vector<std::string> fields{dialog.title, dialog.body};
  fields.insert(fields.end(), dialog.buttons.begin(), dialog.buttons.end());
  return encodeFields(fields);
}

std::optional<Dialog> dialogFrom(std::string_view message) {
  // At most 2 + 4 = 6 fields; a dialog without buttons has 2 and passes.
  const auto fields = fieldViews(message, 2 + kDialogButtonsLimit);
  // The begin() + 2 below relies on at least two fields.
  if (!fields || fields->size() < 2) return std::nullopt;
  if ((*fields)[0].size() > kDialogTitleLimit || (*fields)[1].size() > kDialogBodyLimit) {
    return std::nullopt;
  }
  const auto longButton = [](std::string_view button) {
    return button.size() > kDialogButtonLimit;
  };
  if (std::any_of(fields->begin() + 2, fields->end(), longButton)) return std::nullopt;
  return Dialog{std::string((*fields)[0]), std::string((*fields)[1]),
                std::vector<std::string>(fields->begin() + 2, fields->end())};
}

std::string loginMessage(const LoginDialog& dialog) {
  return encodeFields({dialog.title, dialog.body, dialog.username});
}

// Bounded as a dialog is: a title, a body, and a user name no longer than a
// title.
std::optional<LoginDialog> loginFrom(std::string_view message) {
  const auto fields = fieldViews(message, 3);
  if (!fields || fields->size() != 3) return std::nullopt;
  if ((*fields)[0].size() > kDialogTitleLimit || (*fields)[1].size() > kDialogBodyLimit ||
      (*fields)[2].size() > kDialogTitleLimit) {
    return std::nullopt;
  }
  return LoginDialog{std::string((*fields)[0]), std::string((*fields)[1]),
                     std::string((*fields)[2])};
}

std::string credentialsMessage(const Credentials& credentials) {
  return encodeFields({credentials.username, credentials.password});
}

std::optional<Credentials> credentialsFrom(std::string_view message) {
  auto fields = decodeFields(message);
  if (!fields || fields->size() != 2) return std::nullopt;
  return Credentials{std::move((*fields)[0]), std::move((*fields)[1])};
}

std::string requestMessage(const HttpRequest& request) {
  const HttpLimits& limits = request.limits;
  return encodeFields(
      {request.address, request.contentType, request.body, std::to_string(limits.connect.count()),
       std::to_string(limits.noProgress.count()), std::to_string(limits.overall.count())});
}

namespace {

// A limit: a positive number of milliseconds, an hour at most.
std::optional<std::chrono::milliseconds> limitFrom(std::string_view digits) {
  const auto value = lengthFrom(digits);
  // 3600000 passes; 3600001 and 0 do not.
  if (!value || *value == 0 || *value > kLongestLimit.count()) return std::nullopt;
  return std::chrono::milliseconds(*value);
}

}  // namespace

std::optional<HttpRequest> requestFrom(std::string_view message) {
  auto fields = decodeFields(message);
  if (!fields || fields->size() != 6) return std::nullopt;
  const auto connect = limitFrom((*fields)[3]);
  const auto noProgress = limitFrom((*fields)[4]);
  const auto overall = limitFrom((*fields)[5]);
  if (!connect || !noProgress || !overall) return std::nullopt;
  return HttpRequest{std::move((*fields)[0]), std::move((*fields)[1]), std::move((*fields)[2]),
                     HttpLimits{*connect, *noProgress, *overall}};
}

// Status 200 with a five-byte body gives `6\nanswer3\n2005\n`: the last length, 5, belongs to the
// body bytes that follow the head. An empty body still adds `0\n`, which keeps it apart from no
// body at all.
std::string answerMessageHead(const HttpAnswer& answer) {
  if (answer.failed) return encodeFields({kFailed});
  std::string head = encodeFields({kAnswer, std::to_string(answer.status)});
  if (answer.body) head.append(std::to_string(answer.body->size())).push_back('\n');
  return head;
}

std::optional<HttpAnswer> answerFrom(std::string message) {
  const auto fields = fieldViews(message);
  if (!fields || fields->empty()) return std::nullopt;
  if ((*fields)[0] == kFailed && fields->size() == 1) return HttpAnswer{true, std::nullopt, 0};
  if ((*fields)[0] != kAnswer || fields->size() < 2 || fields->size() > 3) return std::nullopt;
  const auto status = statusFrom((*fields)[1]);
  if (!status) return std::nullopt;
  HttpAnswer answer{false, std::nullopt, *status};
  if (fields->size() == 3) {
    // The body is the message's last bytes: the rest goes, in place.
    const auto start = static_cast<std::size_t>((*fields)[2].data() - message.data());
    // The status was copied out before this, because erase shifts the bytes under the views. With
    // the head `6\nanswer3\n2005\n`, start is 8 + 5 + 2 = 15, and exactly the five body bytes
    // stay.
    message.erase(0, start);
    answer.body = std::move(message);
  }
  return answer;
}

}  // namespace kestrune::common
