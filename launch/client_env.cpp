#include "launch/client_env.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

#include "base/clock.hpp"
#include "base/json_text.hpp"
#include "base/support_folder.hpp"
#include "common/client_contract.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::launch {
namespace {

using nlohmann::json;

// The client's settings file holds a few dozen members; a larger file counts
// as unreadable (and is replaced, like any unreadable settings file).
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

json settingsObject(const std::optional<std::string>& current) {
  if (!current) return json::object();
  return base::parseJsonObject(*current).value_or(json::object());
}

void setVariable(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
}

void updateSettingsFile(const std::string& support) {
  const std::string folder = platform::joinPath(support, "freerdp");
  platform::makeFolders(folder);
  const std::string path = platform::joinPath(folder, "sdl-freerdp.json");
  const auto current = platform::readFile(path, kMaxSettingsBytes);
  const std::string updated = updatedSettings(current);
  if (current != updated) platform::writeFileAtomically(path, updated);
}

}  // namespace

std::string updatedSettings(const std::optional<std::string>& current) {
  json settings = settingsObject(current);
  const auto scroll = settings.find("UseLocalMouseScrollDirection");
  if (scroll == settings.end() || !(scroll->is_number() || scroll->is_boolean())) {
    settings["UseLocalMouseScrollDirection"] = true;
  }
  settings["SDL_ConnectionDialog"] = false;
  // Object keys are kept sorted; text that is not valid UTF-8 cannot come
  // out of the parser, so replacing is only a guard.
  return settings.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string startTimeText(double secondsSince1970) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", secondsSince1970);
  return text;
}

void prepareClientEnv(Origin origin) {
  for (const char* name : kProxyVariables) unsetenv(name);
  const auto support = base::supportFolder();
  setVariable("XDG_CONFIG_HOME", support);
  if (support) updateSettingsFile(*support);
  const auto root = common::bundleRoot();
  setVariable(
      "OPENSSL_MODULES",
      root ? std::optional(platform::joinPath(*root, "lib/x86_64/ossl-modules")) : std::nullopt);
  setVariable(common::kExitHookVariable, common::executablePath());
  setVariable(common::kStartVariable, startTimeText(base::secondsSince1970()));
  if (origin == Origin::File) {
    setenv(common::kSessionVariable, common::kFileSession, 1);
  } else {
    unsetenv(common::kSessionVariable);
  }
}

}  // namespace kestrune::launch
