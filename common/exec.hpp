// Handing the process over to another program.
#pragma once

#include <string>
#include <vector>

namespace kestrune::common {

// An argument vector in the form execv reads: the texts it owns, each
// pointed to once, and the null pointer that ends the vector. Every pointer
// stays valid for as long as the object lives, so an exec that reads them
// later reads these bytes.
class ExecVector {
 public:
  explicit ExecVector(std::vector<std::string> args);
  ExecVector(const ExecVector&) = delete;
  ExecVector& operator=(const ExecVector&) = delete;
  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};

// Replaces the process with the program at `path` (no search of PATH), with
// `argv` and the current environment. Returns only when that fails.
void replaceProcess(const std::string& path, const std::vector<std::string>& argv);

}  // namespace kestrune::common
