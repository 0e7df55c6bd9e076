/*
 * Finds a text in a stream by searching each piece joined to the tail kept from before.
 */
#include "client/log_scan.hpp"

#include <algorithm>

namespace kestrune::client {

void TextScan::feed(std::string_view bytes) {
  if (found_ || text_.empty()) return;
  std::string text = std::move(carry_);
  text.append(bytes);
  carry_.clear();
  if (text.find(text_) != std::string::npos) {
    found_ = true;
    return;
  }
  // One byte less than the text, so a match cut by the end survives; an empty text, returned early
  // above, would make this wrap.
  const std::size_t keep = std::min(text.size(), text_.size() - 1);
  carry_ = text.substr(text.size() - keep);
}

}  // namespace kestrune::client
