// Whole reads and writes on a descriptor, retried when a signal interrupts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrune::common {

// Everything up to the end of the data; nothing on an error or when more
// than `limit` bytes come.
std::optional<std::string> readAll(int fd, std::size_t limit);

// True when every byte was written.
bool writeAll(int fd, const std::string& bytes);

}  // namespace kestrune::common
