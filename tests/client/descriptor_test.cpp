// The descriptor, pipe and exec helpers that the launcher and the adapter
// share (kestrune_common).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "common/descriptor.hpp"
#include "common/exec.hpp"

namespace kestrune::common {
namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

std::string readToEnd(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  return n == 0 ? bytes : "(read error)";
}

TEST(Descriptor, ClosesWhatItOwnsOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  int fd = ends[0];
  {
    Descriptor first(fd);
    Descriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), fd);
    Descriptor third;
    third = std::move(second);
    EXPECT_TRUE(isOpen(fd));
  }
  EXPECT_FALSE(isOpen(fd));
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  fd = ends[0];
  { EXPECT_EQ(Descriptor(fd).release(), fd); }
  EXPECT_TRUE(isOpen(fd));
  { Descriptor closing(fd); }
  EXPECT_FALSE(isOpen(fd));
}

// The bytes wait in the pipe with no reader; the reader then gets them all
// and the end of the data at once, as a client after an exec does.
TEST(PipeHolding, HoldsEveryByteWithoutAReader) {
  for (const std::size_t size : {0ul, 1ul, 4096ul, 65536ul, 60000ul, 200000ul}) {
    SCOPED_TRACE(size);
    std::string bytes(size, 'x');
    for (std::size_t i = 0; i < size; i += 7) bytes[i] = static_cast<char>('a' + i % 26);
    auto readEnd = pipeHolding(bytes);
    ASSERT_TRUE(readEnd.has_value());
    EXPECT_EQ(::fcntl(readEnd->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_TRUE(keepAcrossExec(readEnd->get()));
    EXPECT_EQ(::fcntl(readEnd->get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(readToEnd(readEnd->get()), bytes);
  }
}

TEST(ExecVector, PointsAtItsOwnTextsAndEndsWithNull) {
  ExecVector vector({"/bin/prog", "--exited", "", "131"});
  char* const* entries = vector.data();
  EXPECT_STREQ(entries[0], "/bin/prog");
  EXPECT_STREQ(entries[1], "--exited");
  EXPECT_STREQ(entries[2], "");
  EXPECT_STREQ(entries[3], "131");
  EXPECT_EQ(entries[4], nullptr);
}

}  // namespace
}  // namespace kestrune::common
