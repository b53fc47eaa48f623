/*
 * Turns the release manifest, a JSON text, into the status, version, build and notes the client
 * holds. A check tries the development manifest file, then the resolved release base, then the
 * configured manifest address, and stops at the first text that parses or once the client is gone.
 * The parser builds no tree: a lookup returns the text of one field, and a nested object is
 * searched by a further lookup in that result. Results are written under the LifeGuard's mutex and
 * then the client's fieldLock, in that order.
 */
#include "update/ReleaseManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUrl.h"
#include <algorithm>
#include <string>

namespace OrvaneUpdate {

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipWhite(std::string_view text, size_t i) {
    while (i < text.size() && isWhite(text[i]))
        ++i;
    return i;
}

// The end of the value that starts at `i`: the index of the "," or "}" that closes it at
// depth 0, or npos when the value is unbalanced or never ends.
size_t valueEnd(std::string_view text, size_t i) {
    // Commas inside a nested array or object are passed over because depth is above 0 there: for
    // `[1,2],"b":3}` starting at 0 the answer is 5, the comma after the bracket.
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (depth == 0 && (c == ',' || c == '}')) {
            return i;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // Only a "]" can take the depth below 0: a "}" at depth 0 has already been returned as
            // the end.
            if (--depth < 0) return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// Searches the top level of one object and answers the first field named `key`; values of other
// fields are skipped whole, so a same-named key nested in one of them is not found. Text that is
// malformed up to that field, a missing key and a value of another kind all answer an empty
// string, as does an empty string value.
std::string jsonField(std::string_view text, std::string_view key, JsonKind kind) {
    size_t i = skipWhite(text, 0);
    if (i >= text.size() || text[i] != '{') return {};
    ++i;
    for (;;) {
        i = skipWhite(text, i);
        if (i >= text.size() || text[i] != '"') return {};
        const size_t nameStart = i + 1;
        const size_t nameEnd = text.find('"', nameStart);
        if (nameEnd == std::string_view::npos) return {};
        i = skipWhite(text, nameEnd + 1);
        if (i >= text.size() || text[i] != ':') return {};
        i = skipWhite(text, i + 1);
        if (i >= text.size()) return {};
        const size_t end = valueEnd(text, i);
        if (end == std::string_view::npos || end == i) return {};
        if (text.substr(nameStart, nameEnd - nameStart) != key) {
            // The skipped value was closed by "}", so the object ends here without the key.
            if (text[end] != ',') return {};
            i = end + 1;
            continue;
        }
        std::string_view value = text.substr(i, end - i);
        while (!value.empty() && isWhite(value.back()))
            value.remove_suffix(1);
        switch (kind) {
        case JsonKind::String:
            if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
            return std::string(value.substr(1, value.size() - 2));
        case JsonKind::Object:
            if (value.size() < 2 || value.front() != '{' || value.back() != '}') return {};
            return std::string(value);
        case JsonKind::Raw:
            return std::string(value);
        }
        return {};
    }
}

std::string cleanReleaseNotes(std::string_view notes) {
    std::string clean;
    for (char c : notes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Drops control characters, line breaks included; bytes from 0x80 up stay, so UTF-8 text
        // passes through.
        if (byte < 0x20 || byte == 0x7F) continue;
        if (clean.size() == kReleaseNotesLimit) break;
        clean.push_back(c);
    }
    return clean;
}

// A missing object gives an empty text, on which the later lookups come back empty too, so one
// test of the fields below covers every level. `entry` is written only on success; notes may be
// empty.
bool parseManifestEntry(std::string_view text, std::string_view productName, ManifestEntry& entry) {
    const std::string plugins = jsonField(text, "plugins", JsonKind::Object);
    const std::string product = jsonField(plugins, productName, JsonKind::Object);
    ManifestEntry found;
    found.version = jsonField(product, "version", JsonKind::String);
    found.url = jsonField(product, "url", JsonKind::String);
    const std::string build = jsonField(product, "build", JsonKind::Raw);
    if (found.version.empty() || found.url.empty()) return false;
    // Ten digits at most keep stoull from overflowing and throwing. 9999999999 still passes here
    // and is turned away by the range test below, which guards the cast to 32 bits.
    if (build.empty() || build.size() > 10 || !allDigits(build)) return false;
    const uint64_t value = std::stoull(build);
    if (value < 1 || value > 4294967295ull) return false;
    found.build = uint32_t(value);
    found.notes = cleanReleaseNotes(jsonField(product, "notes", JsonKind::String));
    entry = std::move(found);
    return true;
}

VersionNumber parseVersion(std::string_view text) {
    VersionNumber number;
    size_t i = 0;
    while (i < text.size() && (text[i] == 'v' || text[i] == 'V' || text[i] == ' '))
        ++i;
    for (int part = 0; part < 3; ++part) {
        uint64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Clamping at each digit keeps a long run of digits from wrapping the 64-bit value or
            // the 32-bit cast below.
            value = std::min<uint64_t>(value * 10 + uint64_t(text[i] - '0'), 4294967295ull);
            ++i;
        }
        number.part[part] = uint32_t(value);
        if (i >= text.size() || text[i] != '.') break;
        ++i;
    }
    return number;
}

// A higher build number alone means an update; otherwise the version parts decide, the first
// difference counting. With no higher build, 1.10.0 against an installed 1.9.3 ties on 1, then 10
// > 9 answers UpdateAvailable, where a text comparison would put 1.9.3 ahead.
int32_t decideStatus(uint32_t latestBuild, std::string_view latestVersion, int32_t installedBuild,
                     std::string_view installedVersion) {
    if (latestBuild > uint32_t(installedBuild)) return UpdateAvailable;
    const VersionNumber latest = parseVersion(latestVersion);
    const VersionNumber installed = parseVersion(installedVersion);
    for (int part = 0; part < 3; ++part) {
        if (latest.part[part] > installed.part[part]) return UpdateAvailable;
        if (latest.part[part] < installed.part[part]) return UpToDate;
    }
    return UpToDate;
}

bool publishManifest(std::string_view text, OrvaneUpdateClient& client,
                     const std::string& productName, int32_t installedBuild) {
    return publishManifestGuarded(text, *client.lifeGuard, client, productName, installedBuild);
}

bool publishManifestGuarded(std::string_view text, LifeGuard& guard, OrvaneUpdateClient& client,
                            const std::string& productName, int32_t installedBuild) {
    ManifestEntry entry;
    const bool parsed = parseManifestEntry(text, productName, entry);
    std::lock_guard<std::mutex> life(guard.mutex);
    // True although nothing was written: the caller takes it as done and tries no further source
    // for a client that has ended.
    if (!guard.alive) return true;
    std::lock_guard<std::mutex> fields(client.fieldLock);
    if (!parsed) return false;
    client.latestVersion = entry.version;
    client.latestBuild = entry.build;
    client.releaseNotes = entry.notes;
    client.status.exchange(
        decideStatus(entry.build, entry.version, installedBuild, client.installedVersion));
    return true;
}

// The setting wins over the file in the application data folder, and the development file comes
// last; empty when none of them names a base.
std::string resolveReleaseBase() {
    const UpdatePlatform& platform = updatePlatform();
    const std::wstring appData = platform.applicationDataFolder();
    if (!appData.empty()) {
        std::string tunnel = readSetting("TunnelUrl", kTunnelUrlLimit);
        if (!tunnel.empty()) return tunnel;
        std::string line = readFirstLine(releaseUrlFilePath(appData));
        if (!line.empty()) return line;
    }
    return readFirstLine(updateConfig().devReleaseBaseFile);
}

void checkManifest(OrvaneUpdateClient& client, const std::string& productName,
                   int32_t installedBuild) {
    // This copy keeps the guard and its mutex in existence until the check returns, even if the
    // client is destroyed meanwhile.
    const std::shared_ptr<LifeGuard> guard = client.lifeGuard;
    checkManifestGuarded(*guard, client, productName, installedBuild, nullptr);
}

void checkManifestGuarded(LifeGuard& guard, OrvaneUpdateClient& client,
                          const std::string& productName, int32_t installedBuild,
                          TransferProgress* progress) {
    {
        // Held only for this early test, so a shutdown need not wait for a transfer. The client
        // may end at any time afterwards, which is why publishing tests `alive` again.
        std::lock_guard<std::mutex> life(guard.mutex);
        if (!guard.alive) return;
    }
    const UpdatePlatform& platform = updatePlatform();
    const UpdateConfig& config = updateConfig();
    // One budget for every source together, so a server that trickles its answer cannot
    // hold the editor's thread for long.
    const uint64_t deadline = platform.monotonicMs() + kCheckBudgetMs;

    std::string text;
    if (!config.devManifestFile.empty() &&
        platform.readFile(config.devManifestFile, kDevManifestLimit, text) && !text.empty() &&
        publishManifestGuarded(text, guard, client, productName, installedBuild))
        return;

    // A fresh time stamp on each request keeps caches and proxies from serving an old copy.
    // Plain HTTP from a setting is taken only for this machine: anyone on the path of any
    // other would serve the panel's text.
    auto fetched = [&](const std::string& url) {
        return transportAllowed(url) && !(progress && progress->cancelled.load()) &&
               platform.fetchText(url + "?t=" + std::to_string(platform.unixSeconds()), deadline,
                                  text, progress) &&
               publishManifestGuarded(text, guard, client, productName, installedBuild);
    };
    const std::string base = resolveReleaseBase();
    if (!base.empty() && fetched(base + "/version_manifest.json")) return;
    if (fetched(config.manifestUrl)) return;

    // Reached when no source gave a usable manifest, also after a cancel that stopped the fetches.
    // Version, build and notes from an earlier check stay as they were; only the status changes.
    std::lock_guard<std::mutex> life(guard.mutex);
    if (guard.alive) client.status.exchange(CheckFailed);
}

} // namespace OrvaneUpdate
