// A session from a connection file: the sign-in dialog that names the
// computer, and the client's arguments built from the file's kept keys and
// the user's answer, never from the file itself.
#pragma once

#include <string>
#include <vector>

#include "base/texts.hpp"
#include "connect/connection_file.hpp"
#include "platform/login.hpp"

namespace kestrune::connect {

// The fatal alert for a file that names no usable computer (or cannot be
// read).
using base::kNoComputerAlert;

// "HOST:PORT", an IPv6 host in brackets.
std::string addressText(const Endpoint& endpoint);

// The dialog for the file; `transferShared` tells whether the transfer
// folder is shared.
common::LoginDialog loginDialogFor(const ConnectionFile& file, bool transferShared);

// True when the answer can stand in the arguments: a password, and a user
// name and password without control characters.
bool usableCredentials(const common::Credentials& credentials);

// "/v:HOST:PORT", "/u:USER" (with a user name), "/d:DOMAIN" (with a domain in
// the file, unless the user name names its own),
// "/p:PASSWORD", the window title, then the gateway and the remote program
// when the file names them.
std::vector<std::string> fileSessionArgs(const ConnectionFile& file,
                                         const common::Credentials& credentials);

// Reads the opened file, asks for the password and hands the session over;
// ends the run with the fatal alert when the file names no usable computer,
// with status 0 when the user declines and 1 without a display. Never
// returns.
[[noreturn]] void connectWithFile(const std::string& path);

}  // namespace kestrune::connect
