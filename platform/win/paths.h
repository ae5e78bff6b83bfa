// stand-in: implements what our callers use, no more.
// Windows paths mapped into a sandbox folder: "C:\a\b" becomes
// <root>/C/a/b, where root is SetSandboxRoot's folder, else the environment
// variable PF_WIN_ROOT, else <session folder>/root. Host paths (starting with
// "/") pass through unchanged. Special folders answer fixed Windows paths of
// a single user. The file helpers take Windows paths and never throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

void SetSandboxRoot(const std::string& host_folder);
std::string MapPath(std::u16string_view windows_path);

// The folder of a CSIDL id without a trailing backslash; false for an id the
// layer does not know.
bool SHGetSpecialFolderPathW(int csidl, std::u16string* path);

// The running module's path: the one set for it, else the host path of the
// program.
std::u16string GetModuleFileNameW();
void SetModuleFileName(std::u16string_view path);

bool FileExistsW(std::u16string_view path);
bool DirectoryExistsW(std::u16string_view path);
bool ForceDirectoriesW(std::u16string_view path);
bool DeleteFileW(std::u16string_view path);
// Removes a file or a whole folder tree.
bool DeleteTreeW(std::u16string_view path);
bool ReadFileBytes(std::u16string_view path, std::string* bytes);
// The size of a file (not a folder) in bytes.
bool GetFileSizeW(std::u16string_view path, uint64_t* size);
// Replaces the file; its folder must exist.
bool WriteFileBytes(std::u16string_view path, std::string_view bytes);
// The same for a file only its user may read and write (exports, captures,
// stores of secrets).
bool WritePrivateFileBytes(std::u16string_view path, std::string_view bytes);
// Names (not paths) of the entries of a folder, directories flagged.
struct DirEntry {
  std::u16string name;
  bool directory;
};
std::vector<DirEntry> ListDirectoryW(std::u16string_view folder);

}  // namespace win
