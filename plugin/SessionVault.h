#pragma once
#include <cstddef>
#include <string>

// The per-user session vault: one file per product holding the latest state text, so a
// sound survives a host crash. Paths are wide strings, as the Windows file API wants.
std::wstring crashVaultFolder();
std::wstring sessionVaultPath(const std::string& productName);
bool writeSessionVault(const std::string& productName, const std::string& text);
std::string readSessionVault(const std::string& productName);
// The same, but empty for a file larger than `limit` bytes (a state text is far smaller).
constexpr size_t kVaultReadLimit = 16384;
std::string readSessionVault(const std::string& productName, size_t limit);
// True when the vault file exists and holds more than 16 bytes (creates the folders).
bool probeSessionVault(const std::string& productName);

// Platform file layer (SessionVaultWin.cpp on Windows, SessionVaultPosix.cpp elsewhere).
namespace vaultfs {
// The per-user application-data folder: APPDATA (on Linux, when it is not set, the XDG
// data folder); empty when it cannot be found.
std::wstring applicationDataFolder();
void createFolder(const std::wstring& path);
// Writes `bytes` to a temporary file beside `path`, flushes it and moves it over `path`
// in one step; a failure anywhere leaves the old file as it was.
bool replaceFileAtomically(const std::wstring& path, const std::string& bytes);
bool readWholeFile(const std::wstring& path, std::string& bytes);
// File size from the file's attributes, or -1 when it does not exist.
long long fileSize(const std::wstring& path);
// Removes temporary files that a save cut short by a crash left beside `path` (those of
// replaceFileAtomically, older than a minute so that a save in progress is never touched).
void removeStaleTemporaries(const std::wstring& path);
} // namespace vaultfs
