// Files and folders. Every descriptor opened here is close-on-exec.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrune::platform {

// Creates the folder with any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

enum class Entry { Missing, Folder, Other };

// What lies at `path`, following a symbolic link at its end.
Entry entryAt(const std::string& path);

// True when `path` is a regular file (after links) of at most `limit` bytes.
bool isPlainFile(const std::string& path, std::size_t limit);

// The whole file, or nothing when it cannot be read. Only a regular file of
// at most `limit` bytes is read: a FIFO, a device, a folder or a larger file
// counts as unreadable, and opening never waits.
std::optional<std::string> readFile(const std::string& path, std::size_t limit);

// Who may read a file the launcher writes.
enum class Access {
  Usual,      // the mode of any new file under the umask
  OwnerOnly,  // read and write for the owner only
};

// Replaces `path` with `bytes` in one step: the file is made complete without
// a name, written through to the disk, then renamed into place. False when
// any step fails.
bool writeFileAtomically(const std::string& path, const std::string& bytes,
                         Access access = Access::Usual);

// Copies the regular file `from` to `to` in the same way, without waiting for
// the disk, in bounded memory whatever its size (holes stay holes), readable
// by its owner only. `to` is never missing on the way: it is the old file
// until the new one is whole. False when `from` cannot be read or any step
// fails.
bool copyFile(const std::string& from, const std::string& to);

// True when both paths name one existing file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// Removes the file; false when it fails (also when there is none).
bool removeFile(const std::string& path);

// `path` made absolute against the working folder.
std::string absolutePath(const std::string& path);

}  // namespace kestrune::platform
