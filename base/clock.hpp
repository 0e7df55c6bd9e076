// The wall clock, as the launcher and its exit report both read it.
#pragma once

#include <chrono>

namespace kestrune::base {

// Seconds since 1970-01-01 00:00 UTC, with a fractional part.
inline double secondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kestrune::base
