// The fatal alert that ends every failed run.
#pragma once

#include <string>

#include "platform/dialog.hpp"

namespace kestrune::base {

// The alert titled "远程电脑" with `body` and its single dismiss button; a
// control character in the body shows as a visible sign.
common::Dialog fatalAlert(const std::string& body);

// Shows the fatal alert and ends the process with status 1, however the
// alert is dismissed.
[[noreturn]] void alertAndQuit(const std::string& body);

}  // namespace kestrune::base
