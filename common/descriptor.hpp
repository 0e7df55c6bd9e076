// An open file descriptor with one owner, and the pipe that hands bytes to a
// program this process starts or becomes. Plain POSIX: the launcher and the
// RDP client adapter both use it.
#pragma once

#include <optional>
#include <string>

namespace kestrune::common {

// Owns one descriptor and closes it when it goes, unless released.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Makes a pipe whose buffer holds at least `bytes`, writes them into it in
// one non-blocking write and closes the write end, so that a reader gets the
// bytes and then the end of the data without waiting. Answers the read end,
// close-on-exec; nothing when the pipe cannot be made or the write does not
// take every byte at once.
std::optional<Descriptor> pipeHolding(const std::string& bytes);

// Lets `fd` stay open across an exec; false when that cannot be set.
bool keepAcrossExec(int fd);

}  // namespace kestrune::common
