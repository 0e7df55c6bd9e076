#include "client/connection.hpp"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrune::client {
namespace {

constexpr std::string_view kSocketPrefix = "socket:[";
constexpr std::string_view kEstablished = "01";

std::optional<unsigned long> decimal(std::string_view digits) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return out;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return out;
    line.remove_prefix(end);
  }
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<unsigned long> socketInodesOf(int pid) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return inodes;
  while (const dirent* entry = ::readdir(dir)) {
    char target[64];
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0) continue;
    if (auto inode = socketInode(std::string_view(target, static_cast<std::size_t>(n)))) {
      inodes.insert(*inode);
    }
  }
  ::closedir(dir);
  return inodes;
}

}  // namespace

std::optional<unsigned long> socketInode(std::string_view linkTarget) {
  if (!linkTarget.starts_with(kSocketPrefix) || !linkTarget.ends_with(']')) return std::nullopt;
  linkTarget.remove_prefix(kSocketPrefix.size());
  linkTarget.remove_suffix(1);
  return decimal(linkTarget);
}

std::set<unsigned long> establishedInodes(std::string_view table) {
  // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
  std::set<unsigned long> inodes;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const auto parts = fields(table.substr(0, end));
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    if (parts.size() < 10 || parts[3] != kEstablished) continue;
    if (auto inode = decimal(parts[9])) inodes.insert(*inode);
  }
  return inodes;
}

bool holdsEstablishedConnection(int pid) {
  const std::set<unsigned long> sockets = socketInodesOf(pid);
  if (sockets.empty()) return false;
  const std::string net = "/proc/" + std::to_string(pid) + "/net/";
  for (const char* table : {"tcp", "tcp6"}) {
    for (unsigned long inode : establishedInodes(contents(net + table))) {
      if (sockets.contains(inode)) return true;
    }
  }
  return false;
}

}  // namespace kestrune::client
