// A session from a connection file: the sign-in dialog that names the
// computer, and the client's arguments built from the file's kept keys and
// the user's answer, never from the file itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/texts.hpp"
#include "connect/connection_file.hpp"
#include "platform/login.hpp"

namespace kestrune::connect {

// The fatal alert for a file that names no usable computer (or cannot be
// read).
using base::kNoComputerAlert;

// The most characters (UTF-16 units) a value shows on its line of the
// dialog; a longer one is cut in the middle with "…".
inline constexpr std::size_t kShownUnits = 64;

// "HOST:PORT", an IPv6 host in brackets.
std::string addressText(const Endpoint& endpoint);

// The dialog for the file opened at `openedPath`; `transferShared` tells
// whether the transfer folder is shared. Its body: a paragraph of warning,
// then each value on a line of its own after its label (the file's name,
// the computer, the domain, the gateway, the remote program, its path and
// its command line, those the file gives), then what is refused and what is
// shared.
common::LoginDialog loginDialogFor(const ConnectionFile& file, const std::string& openedPath,
                                   bool transferShared);

// True when the answer can stand in the arguments: a user name and a
// password, within their limits and without control characters.
bool usableCredentials(const common::Credentials& credentials);

// "/v:HOST:PORT", "/u:USER" (with a user name), "/d:DOMAIN" (with a domain in
// the file, unless the user name names its own),
// "/p:PASSWORD", the window title, then the gateway, the remote program and
// the load-balance cookie when the file gives them.
std::vector<std::string> fileSessionArgs(const ConnectionFile& file,
                                         const common::Credentials& credentials);

// Reads the opened file's `bytes`, asks for the password and hands the
// session over; ends the run with the fatal alert when the file names no
// usable computer or the sign-in dialog fails, with status 0 when the user
// declines and 1 without a display. Never returns.
[[noreturn]] void connectWithFile(const std::string& openedPath, std::string_view bytes);

}  // namespace kestrune::connect
