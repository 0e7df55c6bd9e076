// The hand-over text and the fixed arguments: one line per argument, which
// the client's split gives back, and fixed arguments that hold no
// newline for any screen and any shareable transfer folder.
//
// Input, read in order: a screen frame (four doubles, any bit pattern, or no
// screen), a display height, an optional transfer-folder path, then the
// arguments that precede the fixed ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/client_contract.hpp"
#include "fuzz/property.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"

namespace kestrune::fuzz {
namespace {

double rawDouble(FuzzedDataProvider& input) {
  const auto bytes = input.ConsumeBytes<unsigned char>(sizeof(double));
  double value = 0;
  if (!bytes.empty()) std::memcpy(&value, bytes.data(), bytes.size());
  return value;
}

void checkDisplayHeight(FuzzedDataProvider& input) {
  std::optional<platform::ScreenFrame> screen;
  if (input.ConsumeBool()) {
    screen = platform::ScreenFrame{rawDouble(input), rawDouble(input), rawDouble(input),
                                   rawDouble(input)};
  }
  const int height = launch::displayHeight(screen);
  require(height % 2 == 0, "the display height is even");
  if (!screen || !(screen->width > 0)) {
    require(height == 800, "800 without a screen of positive width");
    return;
  }
  // At width 1280 the height keeps the screen's aspect ratio, less than two
  // pixels short (it is made even by truncating its half).
  const double exact = screen->height * 1280.0 / screen->width;
  if (std::abs(exact) <= 1e6) {
    require(std::abs(exact - height) < 2,
            "the height keeps the screen's aspect ratio at width 1280");
  }
}

// The fixed arguments' own list is the unit test's table; here, for any
// height and folder: the size first, the drive last exactly when the folder
// is shareable, the rest the same either way, and no newline anywhere.
std::vector<std::string> checkFixedArgs(FuzzedDataProvider& input) {
  const int height = input.ConsumeIntegral<int>();
  std::optional<std::string> folder;
  if (input.ConsumeBool()) folder = input.ConsumeRandomLengthString(300);
  if (folder) {
    require(launch::isShareablePath(*folder) ==
                (folder->starts_with('/') && folder->find(',') == std::string::npos &&
                 !hasNewline(*folder)),
            "a path is shareable exactly when it is absolute and holds no comma and no newline");
  }
  const bool shared = folder && launch::isShareablePath(*folder);
  const auto fixed = launch::fixedArgsFor(height, shared ? folder : std::nullopt);
  const auto without = launch::fixedArgsFor(height, std::nullopt);
  require(!fixed.empty() && fixed.front() == "/size:1280x" + std::to_string(height),
          "the session size first");
  require(fixed.size() == without.size() + shared, "one more argument with a drive");
  require(std::equal(without.begin(), without.end(), fixed.begin()),
          "the same arguments before the drive");
  if (shared) require(fixed.back() == "/drive:本机传文件," + *folder, "the drive argument last");
  for (const auto& arg : fixed) require(!hasNewline(arg), "no fixed argument holds a newline");
  return fixed;
}

void checkHandover(const std::vector<std::string>& args) {
  const std::string text = common::handoverText(args);
  std::size_t bytes = 0;
  std::size_t feedsInArgs = 0;
  for (const auto& arg : args) {
    bytes += arg.size() + 1;
    for (char c : arg) feedsInArgs += c == '\n';
  }
  require(text.size() == bytes, "each argument and one line feed, nothing more");
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  require(feeds == args.size() + feedsInArgs, "one line feed ends each argument");
  require(text.empty() || text.back() == '\n', "the text ends with a line feed");
  if (feedsInArgs != 0) return;
  require(common::splitHandover(text) == args,
          "the client's split gives back the launcher's arguments");
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune;
  FuzzedDataProvider input(data, size);
  fuzz::checkDisplayHeight(input);
  const auto fixed = fuzz::checkFixedArgs(input);
  std::vector<std::string> args;
  while (input.remaining_bytes() > 0 && args.size() < 64) {
    args.push_back(input.ConsumeRandomLengthString(200));
  }
  args.insert(args.end(), fixed.begin(), fixed.end());
  fuzz::checkHandover(args);
  return 0;
}
