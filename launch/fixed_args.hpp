// The arguments that every start of the RDP client carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/texts.hpp"
#include "platform/screen.hpp"

namespace kestrune::launch {

// Name of the transfer folder in the user's Downloads folder.
using base::kTransferFolderName;

// The remote desktop's width, and its height when there is no usable screen.
inline constexpr int kSessionWidth = 1280;
inline constexpr int kDefaultHeight = 800;
// How often FreeRDP tries to reconnect a lost session before it gives up
// (about 240 s for FreeRDP 3).
inline constexpr int kReconnectAttempts = 15;

// The remote desktop's height for a width of kSessionWidth, from the screen's
// aspect ratio, always even; kDefaultHeight without a usable screen.
int displayHeight(const std::optional<platform::ScreenFrame>& screen);

// True when the transfer folder's path can stand in the drive argument: it is
// absolute and holds no comma and no newline character.
bool isShareablePath(const std::string& path);

// The eleven fixed arguments, then the drive argument when `transferFolder`
// is given.
std::vector<std::string> fixedArgsFor(int height, const std::optional<std::string>& transferFolder);

// The transfer folder, created when missing; nothing when it cannot be
// shared.
std::optional<std::string> transferFolder();

// `fixedArgsFor` this computer's main screen and transfer folder, with the
// window's size and place where the remote desktop would not fit on the
// screen (window_fit.hpp).
std::vector<std::string> fixedArgs();

// What a connection file may turn off of what the fixed arguments share.
struct Sharing {
  bool clipboard = true;  // "/clipboard"
  bool sound = true;      // "/sound": the remote computer's sound played here
};

// `args` without the fixed arguments that `sharing` turns off.
std::vector<std::string> withSharing(std::vector<std::string> args, const Sharing& sharing);

}  // namespace kestrune::launch
