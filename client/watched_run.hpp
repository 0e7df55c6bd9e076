// Running the FreeRDP client as the adapter's child: its connection to the
// server and its session window are looked at while it runs, and its log is
// read on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/exit_status.hpp"
#include "client/log_scan.hpp"
#include "client/server_address.hpp"
#include "client/window_keeper.hpp"

namespace kestrune::client {

// Descriptors of the adapter's that the client gets; the adapter keeps them
// open until runWatched returns (-1: none).
struct ClientDescriptors {
  int input = -1;      // its standard input
  int inherited = -1;  // stays open in it, under its own number
};

// How the client is run: what it gets, and the server whose connection is
// watched on the way. Its standard error is read on the way too, and passed
// on: FreeRDP 2 names its logon failures there, and every FreeRDP says so
// there when it refuses a changed certificate.
struct Launch {
  std::vector<std::string> argv;
  ClientDescriptors io;
  std::vector<ServerAddress> watched;
  std::optional<WindowRequest> window;  // the window the client does not keep
};

// Runs the client and waits for it, watching its connection to the server
// and keeping its window; what it logs is passed on to standard error and
// fed to `log`.
ClientExit runWatched(const Launch& launch, ClientLog* log);

}  // namespace kestrune::client
