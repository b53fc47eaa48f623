#include "update/UpdateSettings.h"
#include "ProductIdentity.h"
#include "update/UpdatePlatform.h"
#include <cctype>

namespace OrvaneUpdate {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The casts matter: std::tolower is undefined for a negative char, which a byte above 0x7F can be.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file saved as UTF-16 (with its byte-order mark) read as the ASCII it holds.
std::string narrowedIfWide(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return std::string(bytes);
    std::string narrow;
    // Pairs are little-endian, low byte first. An odd byte at the end of the file is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        narrow.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
    return narrow;
}

} // namespace

std::wstring joinPath(const std::wstring& folder, const wchar_t* name) {
    return folder + kPathSeparator + name;
}

std::wstring suiteFolder(const std::wstring& appDataFolder) {
    return joinPath(appDataFolder, kVendorFolderName);
}

std::wstring settingsFilePath(const std::wstring& appDataFolder) {
    return joinPath(suiteFolder(appDataFolder), L"settings.ini");
}

std::wstring releaseUrlFilePath(const std::wstring& appDataFolder) {
    return joinPath(suiteFolder(appDataFolder), L"release_url.txt");
}

// On false, value is left as it was, so callers start with an empty string.
bool iniValue(std::string_view ini, std::string_view section, std::string_view key, size_t limit,
              std::string& value) {
    if (ini.size() >= 3 && ini.substr(0, 3) == "\xEF\xBB\xBF") ini.remove_prefix(3);
    bool inSection = false;
    while (!ini.empty()) {
        const size_t end = ini.find_first_of("\r\n");
        std::string_view line = trimmed(ini.substr(0, end));
        // One terminator is removed at a time, so CRLF yields an extra empty line, which is
        // skipped below.
        ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without "]" ends the current section, and the keys after it are ignored.
            inSection = close != std::string_view::npos &&
                        sameName(trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        if (!sameName(trimmed(line.substr(0, equals)), key)) continue;
        std::string_view text = trimmed(line.substr(equals + 1));
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front())
            text = text.substr(1, text.size() - 2);
        // The cut comes after the quotes are removed, so they do not count towards the limit.
        value.assign(text.substr(0, limit));
        return true;
    }
    return false;
}

int64_t iniInteger(std::string_view ini, std::string_view section, std::string_view key,
                   int64_t fallback) {
    std::string text;
    if (!iniValue(ini, section, key, 64, text) || text.empty()) return fallback;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') i = 1;
    int64_t number = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (number < (int64_t(1) << 40)) number = number * 10 + (text[i] - '0');
    return negative ? -number : number;
}

std::string firstLineTrimmed(std::string_view text) {
    const size_t end = text.find('\n');
    // Without a line feed, end is npos and the minimum picks the limit.
    std::string line(text.substr(0, std::min(end, kFirstLineLimit)));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

namespace {

bool readSettingsText(std::string& ini) {
    const std::wstring appData = updatePlatform().applicationDataFolder();
    if (appData.empty()) return false;
    std::string bytes;
    if (!updatePlatform().readFile(settingsFilePath(appData), kSettingsFileLimit, bytes))
        return false;
    ini = narrowedIfWide(bytes);
    return true;
}

} // namespace

std::string readSetting(const char* key, size_t limit) {
    std::string ini, value;
    if (readSettingsText(ini)) iniValue(ini, "Updates", key, limit, value);
    return value;
}

std::string readFirstLine(const std::wstring& path) {
    std::string bytes;
    if (path.empty() || !updatePlatform().readFile(path, kSettingsFileLimit, bytes)) return {};
    return firstLineTrimmed(bytes);
}

} // namespace OrvaneUpdate
