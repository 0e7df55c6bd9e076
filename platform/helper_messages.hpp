// What the launcher and the bundle's helper programs (the alert program and
// the fetch program) send each other through pipes. A message is a list of
// fields, each its length in decimal, a line feed and its bytes, so that
// every text travels byte for byte, line feeds and NUL bytes included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.hpp"
#include "platform/http.hpp"
#include "platform/login.hpp"

namespace kestrune::platform {

std::string encodeFields(const std::vector<std::string>& fields);
// Nothing when the bytes are not a whole list of fields.
std::optional<std::vector<std::string>> decodeFields(std::string_view bytes);

// The dialog: its title, its body, then its buttons.
std::string dialogMessage(const Dialog& dialog);
std::optional<Dialog> dialogFrom(std::string_view message);

// The sign-in dialog: its title, its body and the user name; the answer:
// the user name and the password.
std::string loginMessage(const LoginDialog& dialog);
std::optional<LoginDialog> loginFrom(std::string_view message);
std::string credentialsMessage(const Credentials& credentials);
std::optional<Credentials> credentialsFrom(std::string_view message);

// The request: address, content type and body.
std::string requestMessage(const HttpRequest& request);
std::optional<HttpRequest> requestFrom(std::string_view message);

// The answer: "failed" when the transport reported an error; else "answer",
// the status, and the body when one came.
std::string answerMessage(const HttpAnswer& answer);
// The message without the body's bytes, which follow it: a body of many
// megabytes is written as it is, never copied into the message.
std::string answerMessageHead(const HttpAnswer& answer);
// The answer in `message`; its body takes the message's own buffer, so that
// a large body is never held twice.
std::optional<HttpAnswer> answerFrom(std::string message);

}  // namespace kestrune::platform
