/*
 * Builds the argument array for execv and runs the program.
 */
#include <unistd.h>

#include "common/exec.hpp"

namespace kestrune::common {

ExecVector::ExecVector(std::vector<std::string> args) : args_(std::move(args)) {
  pointers_.reserve(args_.size() + 1);
  // These point into args_ itself, so its strings must not change or move afterwards.
  for (auto& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

void replaceProcess(const std::string& path, const std::vector<std::string>& argv) {
  const ExecVector vector(argv);
  ::execv(path.c_str(), vector.data());
}

}  // namespace kestrune::common
