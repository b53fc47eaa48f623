#pragma once
// The release manifest: one JSON object whose "plugins" member lists the current release
// of each of the maker's products, fetched fresh on every check.
#include "update/OrvaneUpdateClient.h"
#include "update/UpdatePlatform.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvaneUpdate {

enum class JsonKind { String, Object, Raw };

// The value of a member of the outermost object of `text`, or empty when it is missing or
// not of the wanted kind. Strings come back as they stand between the quotes (escapes are
// not decoded); objects with their braces; raw values trimmed.
std::string jsonField(std::string_view text, std::string_view key, JsonKind kind);

struct ManifestEntry {
    std::string version;
    uint32_t build = 0;
    std::string url;
    std::string notes;
};

constexpr size_t kReleaseNotesLimit = 2000;

// The product's entry; false unless it has a version, a url and a build of 1 to 10 digits
// in 1..4294967295. The notes are cleaned for showing (cleanReleaseNotes).
bool parseManifestEntry(std::string_view text, std::string_view productName, ManifestEntry& entry);

// Control characters dropped, then cut to kReleaseNotesLimit characters.
std::string cleanReleaseNotes(std::string_view notes);

// Three components, missing ones 0, each saturating at 4294967295.
struct VersionNumber {
    uint32_t part[3] = {0, 0, 0};
};
VersionNumber parseVersion(std::string_view text);

// UpdateAvailable when the manifest's build is greater, otherwise the versions decide.
int32_t decideStatus(uint32_t latestBuild, std::string_view latestVersion, int32_t installedBuild,
                     std::string_view installedVersion);

// Stores the product's entry and the status in the client. True when the client was
// updated or is gone (nothing written); false when the text yields no acceptable entry.
bool publishManifest(std::string_view text, OrvaneUpdateClient& client,
                     const std::string& productName, int32_t installedBuild);

// The release base URL: settings "TunnelUrl", then release_url.txt, then the developer
// override file; empty when none is set.
std::string resolveReleaseBase();

// One check over the sources in order, within one time budget for all of them.
void checkManifest(OrvaneUpdateClient& client, const std::string& productName,
                   int32_t installedBuild);

// The same from a worker thread: the client is touched only while `guard` says it is alive
// (and under its mutex), so the client may be freed meanwhile; `progress` cancels.
void checkManifestGuarded(LifeGuard& guard, OrvaneUpdateClient& client,
                          const std::string& productName, int32_t installedBuild,
                          TransferProgress* progress);
bool publishManifestGuarded(std::string_view text, LifeGuard& guard, OrvaneUpdateClient& client,
                            const std::string& productName, int32_t installedBuild);

} // namespace OrvaneUpdate
