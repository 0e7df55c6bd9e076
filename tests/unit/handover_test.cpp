// The hand-over text and the client's argument vector.
#include "launch/handover.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::launch {
namespace {

// The line feed ends each argument instead of separating two. That is why no arguments give an
// empty text while one empty argument gives a single line feed, and the two stay distinct. Quotes,
// commas and spaces pass unescaped.
TEST(HandoverText, EveryArgumentFollowedByALineFeed) {
  struct Row {
    std::vector<std::string> args;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{"a", "", "b"}, "a\n\nb\n"},
      {{}, ""},
      {{""}, "\n"},
      {{"/v:h:3389", "/u:u", "/p:p w,\"x\""}, "/v:h:3389\n/u:u\n/p:p w,\"x\"\n"},
      {{"/title:远程电脑 - 中"}, "/title:远程电脑 - 中\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(handoverText(row.args), row.text);
  }
  // Two bytes for "a", one for the empty argument and two for "b".
  EXPECT_EQ(handoverText({"a", "", "b"}).size(), 5u);
}

TEST(HandoverText, LimitCountsUtf8Bytes) {
  // 19999 Chinese characters are 59997 bytes; with "a" and two line feeds the
  // text is exactly at the limit, one more byte is over it.
  std::string chinese;
  for (int i = 0; i < 19999; ++i) chinese += "中";
  EXPECT_EQ(handoverText({chinese, "a"}).size(), 60000u);
  // Together with the next line this fixes the limit exactly: 60000 bytes must fit and 60001 must
  // not, so kHandoverLimit can only be 60000.
  EXPECT_LE(handoverText({chinese, "a"}).size(), kHandoverLimit);
  EXPECT_GT(handoverText({chinese, "ab"}).size(), kHandoverLimit);
}

// Only the last path component is replaced. A launcher directly under the root must give one
// leading slash, not two.
TEST(ClientPathBeside, ClientSitsInTheLaunchersFolder) {
  struct Row {
    const char* launcher;
    const char* client;
  };
  const std::vector<Row> rows = {
      {"/opt/kestrune/bin/kestrune", "/opt/kestrune/bin/sdl-freerdp-x86_64"},
      {"/home/ana/我的 程序/bin/kestrune", "/home/ana/我的 程序/bin/sdl-freerdp-x86_64"},
      {"/kestrune", "/sdl-freerdp-x86_64"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.launcher);
    EXPECT_EQ(clientPathBeside(row.launcher), row.client);
  }
}

// The vector has two entries and no connection argument; the descriptor's number is written in
// decimal, whether it has one digit or four.
TEST(ClientArgv, ExactlyTheClientPathAndTheDescriptor) {
  EXPECT_EQ(clientArgv("/opt/kestrune/bin/sdl-freerdp-x86_64", 3),
            (std::vector<std::string>{"/opt/kestrune/bin/sdl-freerdp-x86_64", "/args-from:fd:3"}));
  EXPECT_EQ(clientArgv("/b/sdl-freerdp-x86_64", 1017),
            (std::vector<std::string>{"/b/sdl-freerdp-x86_64", "/args-from:fd:1017"}));
}

}  // namespace
}  // namespace kestrune::launch
