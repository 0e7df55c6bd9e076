// What a launch without any link or file does.
#pragma once

#include <optional>
#include <string>

#include "base/texts.hpp"

namespace kestrune::app {

// The alert of a start without a link, file or usable website.
using base::kNoLinkText;

// The alert when the website could not be opened in a browser: the user can
// still open `address` by hand.
std::string noBrowserText(const std::string& address);

struct FallbackAction {
  enum class Kind { Nothing, OpenWebsite, Alert };
  Kind kind;
  std::string address;  // the website, for OpenWebsite
};

// Nothing once an open event has been handled; else the website when the
// setting is a valid address whose scheme begins with "http", else the alert.
FallbackAction decideFallback(bool handled, const std::optional<std::string>& website);

}  // namespace kestrune::app
