// What the launcher and the bundle's helper programs (the alert program, the
// fetch program and the open program) send each other through pipes. A
// message is a list of fields, each its length in decimal, a line feed and
// its bytes, so that every text travels byte for byte, line feeds and NUL
// bytes included. The open program alone takes no fields: its input is the
// bare address (kAddressMessageLimit below).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialog_types.hpp"
#include "common/http.hpp"
#include "common/login_types.hpp"

namespace kestrune::common {

// The largest body an answer carries: the fetch program stops a transfer
// that goes past it, and the launcher reads no more than that.
constexpr std::size_t kHelperBodyLimit = 16 * 1024 * 1024;
// An answer message: the body and its framing.
constexpr std::size_t kAnswerMessageLimit = kHelperBodyLimit + 64;
// A dialog message: a server's message at most, and the fixed texts.
constexpr std::size_t kDialogMessageLimit = kHelperBodyLimit + 1024 * 1024;
// The open program's address and the fetch program's request (an address, a
// content type and a small body), as they come on its standard input; more
// than this is none of the launcher's.
constexpr std::size_t kAddressMessageLimit = 1024 * 1024;
constexpr std::size_t kRequestMessageLimit = 1024 * 1024;

std::string encodeFields(const std::vector<std::string>& fields);
// Nothing when the bytes are not a whole list of fields.
std::optional<std::vector<std::string>> decodeFields(std::string_view bytes);

// The most a dialog holds: its title, a body as long as the longest server
// text an alert shows (16 MiB) with the fixed texts around it, and a few
// short buttons.
inline constexpr std::size_t kDialogTitleLimit = 1024;
inline constexpr std::size_t kDialogBodyLimit = kHelperBodyLimit + 64 * 1024;
inline constexpr std::size_t kDialogButtonsLimit = 4;
inline constexpr std::size_t kDialogButtonLimit = 256;

// The dialog: its title, its body, then its buttons. A message with more
// fields or longer ones than the limits above is none.
std::string dialogMessage(const Dialog& dialog);
std::optional<Dialog> dialogFrom(std::string_view message);

// The sign-in dialog: its title, its body and the user name; the answer:
// the user name and the password.
std::string loginMessage(const LoginDialog& dialog);
std::optional<LoginDialog> loginFrom(std::string_view message);
std::string credentialsMessage(const Credentials& credentials);
std::optional<Credentials> credentialsFrom(std::string_view message);

// The request: address, content type, body, and its limits in milliseconds
// (connecting, no progress, the whole exchange).
std::string requestMessage(const HttpRequest& request);
std::optional<HttpRequest> requestFrom(std::string_view message);

// The answer: "failed" when the transport reported an error; else "answer",
// the status, and the body when one came. The head is the message without
// the body's bytes, which follow it: a body of many megabytes is written as
// it is, never copied into the message.
std::string answerMessageHead(const HttpAnswer& answer);
// The answer in `message`; its body takes the message's own buffer, so that
// a large body is never held twice.
std::optional<HttpAnswer> answerFrom(std::string message);

}  // namespace kestrune::common
