#pragma once
// The update service's per-user settings: settings.ini (section "Updates", read only) and
// release_url.txt, both in the suite's folder under the application-data folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvaneUpdate {

#if defined(_WIN32)
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

constexpr size_t kTunnelUrlLimit = 511; // characters kept of "TunnelUrl"
constexpr size_t kVstDirLimit = 259;    // characters kept of "VstDir"
constexpr size_t kFirstLineLimit = 511; // characters kept of release_url.txt's first line
constexpr size_t kSettingsFileLimit = 1024 * 1024;

std::wstring joinPath(const std::wstring& folder, const wchar_t* name);
std::wstring suiteFolder(const std::wstring& appDataFolder);      // ...\OrvaneAudio
std::wstring settingsFilePath(const std::wstring& appDataFolder); // ...\settings.ini
std::wstring releaseUrlFilePath(const std::wstring& appDataFolder);

// A value of an INI text read as the system's private-profile functions read it: section
// and key names without regard to case, blanks around them and around the value dropped,
// one pair of enclosing quotes removed, the first occurrence winning, the value cut to
// `limit` characters. False when the key is absent.
bool iniValue(std::string_view ini, std::string_view section, std::string_view key, size_t limit,
              std::string& value);
// An integer key: the default when absent or empty, the leading decimal number otherwise
// (0 when there is none).
int64_t iniInteger(std::string_view ini, std::string_view section, std::string_view key,
                   int64_t fallback);

// The first line of a file, cut to kFirstLineLimit characters, without trailing carriage
// returns, line feeds and spaces; empty means absent.
std::string firstLineTrimmed(std::string_view text);

// The settings files as the client reads them (through the update platform).
std::string readSetting(const char* key, size_t limit); // a key of "Updates", or empty
std::string readFirstLine(const std::wstring& path);    // empty when missing or blank

} // namespace OrvaneUpdate
