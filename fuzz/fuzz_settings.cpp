// The client's settings file: whatever bytes it holds, the update gives a
// JSON object with the launcher's two members, keeps every other member,
// writes keys in sorted order, and changes nothing on a second update.
//
// Input: the file's bytes.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "fuzz/property.hpp"
#include "launch/client_env.hpp"

namespace kestrune::fuzz {
namespace {

using nlohmann::json;

constexpr const char* kScroll = "UseLocalMouseScrollDirection";
constexpr const char* kDialog = "SDL_ConnectionDialog";

// True when the object and every object inside it list their keys in
// ascending order, as written.
bool keysSorted(const nlohmann::ordered_json& value) {
  if (value.is_array()) {
    for (const auto& element : value) {
      if (!keysSorted(element)) return false;
    }
  }
  if (!value.is_object()) return true;
  const std::string* previous = nullptr;
  for (const auto& [key, member] : value.items()) {
    if (previous && !(*previous < key)) return false;
    if (!keysSorted(member)) return false;
    previous = &key;
  }
  return true;
}

// Files that nest deeper than this count as unreadable; one level more is
// left open, since where a limit starts to count is the writer's choice.
constexpr int kDeepestKept = 512;

void checkUpdate(const std::optional<std::string>& current) {
  const std::string updated = launch::updatedSettings(current);
  const json output = json::parse(updated, nullptr, false);
  require(output.is_object(), "the updated file is a JSON object");
  require(output.contains(kDialog) && output[kDialog] == false,
          "\"SDL_ConnectionDialog\" is false");
  require(output.contains(kScroll) && (output[kScroll].is_number() || output[kScroll].is_boolean()),
          "\"UseLocalMouseScrollDirection\" is a number or a boolean");
  require(updated.ends_with("}\n"), "the file ends with the object and a line feed");
  require(keysSorted(nlohmann::ordered_json::parse(updated)), "keys are written in sorted order");

  // JSON text holds no NUL byte, though the parser stops at one.
  const bool isText = current && current->find('\0') == std::string::npos;
  const json input = isText ? json::parse(*current, nullptr, false) : json();
  const int depth = input.is_object() ? nesting(*current) : 0;
  if (depth == kDeepestKept + 1) {
    // Either kept or replaced; the checks above and the fixed point hold.
  } else if (input.is_object() && depth <= kDeepestKept) {
    for (const auto& [key, value] : input.items()) {
      if (key == kDialog) continue;
      if (key == kScroll && !(value.is_number() || value.is_boolean())) continue;
      require(output.contains(key) && output[key] == value, "every other member is kept");
    }
    require(output.size() == input.size() + !input.contains(kScroll) + !input.contains(kDialog),
            "no member is added but the two");
  } else {
    require(output.size() == 2 && output[kScroll] == true,
            "a file that is no object, or nests too deep, becomes the two members");
  }
  require(launch::updatedSettings(updated) == updated, "a second update changes nothing");
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune;
  fuzz::checkUpdate(fuzz::textOf(data, size));
  if (size == 0) fuzz::checkUpdate(std::nullopt);
  return 0;
}
