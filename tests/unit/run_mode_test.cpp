// The run mode follows from the command line alone.
#include "app/run_mode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::app {
namespace {

// Gives chooseRunMode whole argument lists, program name first, and checks the mode it picks.
// Usage and Version need exactly two entries, ExitReport exactly three with "--exited" in second
// place. Whatever misses these forms is Launcher, never an error, so most rows are near misses.
TEST(ChooseRunMode, UsageAndVersionOnlyForTheOptionAlone) {
  struct Row {
    std::vector<const char*> argv;
    RunMode mode;
  };
  // Options are matched whole and with case, so "--help=" and "-H" miss. "-h" is a short form of
  // "--help", but "--version" has none: "-v" and "-V" go to the launcher. The program name plays
  // no part, as the row with a full path shows.
  const std::vector<Row> rows = {
      {{"kestrune", "--help"}, RunMode::Usage},
      {{"kestrune", "-h"}, RunMode::Usage},
      {{"/usr/bin/kestrune", "--version"}, RunMode::Version},
      {{"kestrune", "--help", "x"}, RunMode::Launcher},
      {{"kestrune", "x", "--help"}, RunMode::Launcher},
      {{"kestrune", "-h", "-h"}, RunMode::Launcher},
      {{"kestrune", "--version", "--help"}, RunMode::Launcher},
      {{"kestrune", "--HELP"}, RunMode::Launcher},
      {{"kestrune", "-H"}, RunMode::Launcher},
      {{"kestrune", "-help"}, RunMode::Launcher},
      {{"kestrune", "--help="}, RunMode::Launcher},
      {{"kestrune", "--version=1"}, RunMode::Launcher},
      {{"kestrune", "-v"}, RunMode::Launcher},
      {{"kestrune", "-V"}, RunMode::Launcher},
      {{"kestrune", "--usage"}, RunMode::Launcher},
      {{"kestrune", "help"}, RunMode::Launcher},
  };
  for (const Row& row : rows) {
    std::string line;
    // The sum starts with a std::string because two C strings cannot be joined with "+".
    for (const char* a : row.argv) line += std::string("[") + a + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(chooseRunMode(row.argv), row.mode);
  }
}

TEST(ChooseRunMode, ExitReportOnlyForExactlyExitedAndAStatus) {
  struct Row {
    std::vector<const char*> argv;
    RunMode mode;
  };
  // Only the presence of a third entry counts, not its content: "", "abc" and even a second
  // "--exited" give ExitReport. The empty list has not even a program name, so the number of
  // entries must be known before any is read.
  const std::vector<Row> rows = {
      {{"kestrune", "--exited", "5"}, RunMode::ExitReport},
      {{"/opt/k/bin/kestrune", "--exited", "0"}, RunMode::ExitReport},
      {{"kestrune", "--exited", ""}, RunMode::ExitReport},
      {{"kestrune", "--exited", "abc"}, RunMode::ExitReport},
      {{"kestrune", "--exited", "--exited"}, RunMode::ExitReport},
      {{}, RunMode::Launcher},
      {{"kestrune"}, RunMode::Launcher},
      {{"kestrune", "--exited"}, RunMode::Launcher},
      {{"kestrune", "--exited", "5", "x"}, RunMode::Launcher},
      {{"kestrune", "x", "--exited"}, RunMode::Launcher},
      {{"kestrune", "5", "--exited"}, RunMode::Launcher},
      {{"kestrune", "x", "--exited", "5"}, RunMode::Launcher},
      {{"kestrune", "--EXITED", "5"}, RunMode::Launcher},
      {{"kestrune", "--Exited", "5"}, RunMode::Launcher},
      {{"kestrune", "--exited=5"}, RunMode::Launcher},
      {{"kestrune", "--exited=5", "x"}, RunMode::Launcher},
      {{"kestrune", "--exite", "5"}, RunMode::Launcher},
      {{"kestrune", "--exited ", "5"}, RunMode::Launcher},
      {{"kestrune", "-exited", "5"}, RunMode::Launcher},
      {{"kestrune", "kestrune://connect?t=x", "5"}, RunMode::Launcher},
  };
  for (const Row& row : rows) {
    std::string line;
    // The brackets make blanks visible: "--exited " with its trailing space shows as [--exited ],
    // and an empty status as [].
    for (const char* a : row.argv) line += std::string("[") + a + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(chooseRunMode(row.argv), row.mode);
  }
}

}  // namespace
}  // namespace kestrune::app
