// Files and folders. Every descriptor opened here is close-on-exec.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

// Creates the folder with any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

enum class Entry { Missing, Folder, Other };

// What lies at `path`, following a symbolic link at its end.
Entry entryAt(const std::string& path);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Replaces `path` with `bytes` in one step: a temporary file in the same
// folder, written through to the disk, then a rename. False when any step
// fails.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

// Copies `from` to `to`, replacing `to` in one step, without waiting for the
// disk. False when it fails.
bool copyFile(const std::string& from, const std::string& to);

// Removes the file; false when it fails (also when there is none).
bool removeFile(const std::string& path);

// `path` made absolute against the working folder.
std::string absolutePath(const std::string& path);

}  // namespace kestrune::platform
