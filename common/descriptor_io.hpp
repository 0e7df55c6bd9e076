// Whole reads and writes on a descriptor, retried when a signal interrupts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::common {

// Everything up to the end of the data; nothing on an error or when more
// than `limit` bytes come.
std::optional<std::string> readAll(int fd, std::size_t limit);

// True when every byte was written.
bool writeAll(int fd, std::string_view bytes);

// Runs `write`, which answers whether it worked, with SIGPIPE held off: a
// write into a pipe whose reader has gone fails with EPIPE instead of
// ending the process.
void withoutSigpipe(const std::function<bool()>& write);

}  // namespace kestrune::common
