// The maker's addresses, set at build time (CMake cache variables ORVANE_*).
#include "update/UpdatePlatform.h"
#include "update/UpdaterSignature.h"

#ifndef ORVANE_MANIFEST_HOST
#define ORVANE_MANIFEST_HOST "releases.orvaneaudio.com"
#endif
#ifndef ORVANE_MANIFEST_PATH
#define ORVANE_MANIFEST_PATH "/suite/main/version_manifest.json"
#endif
#ifndef ORVANE_RELEASE_PORTAL_URL
#define ORVANE_RELEASE_PORTAL_URL "https://orvaneaudio.com/releases"
#endif
#ifndef ORVANE_RELEASE_REPOSITORY_URL
#define ORVANE_RELEASE_REPOSITORY_URL "https://releases.orvaneaudio.com/suite"
#endif
#ifndef ORVANE_UPDATER_URL
#define ORVANE_UPDATER_URL                                                                         \
    "https://releases.orvaneaudio.com/suite/main/precompiled/OrvaneUpdater.exe"
#endif
#ifndef ORVANE_UPDATER_PUBLISHER
// Must be a plain narrow string literal, because ORVANE_WIDE puts the L prefix on it.
#define ORVANE_UPDATER_PUBLISHER "Orvane Audio"
#endif
// No key by default: until the release key exists no updater is ever started.
#ifndef ORVANE_UPDATER_SIGNER_KEYS
#define ORVANE_UPDATER_SIGNER_KEYS ""
#endif
#ifndef ORVANE_DEV_MANIFEST_FILE
// checkManifestGuarded tries this file ahead of the network sources, and passes over it when the
// path is empty.
#define ORVANE_DEV_MANIFEST_FILE ""
#endif
#ifndef ORVANE_DEV_RELEASE_BASE_FILE
// resolveReleaseBase turns to this file last, and uses only its first line.
#define ORVANE_DEV_RELEASE_BASE_FILE ""
#endif

namespace OrvaneUpdate {

namespace {

#define ORVANE_WIDE2(text) L##text
// The extra step expands the argument first. Pasting directly would turn ORVANE_UPDATER_PUBLISHER
// into the unknown name LORVANE_UPDATER_PUBLISHER instead of a wide literal.
#define ORVANE_WIDE(text) ORVANE_WIDE2(text)

UpdateConfig& currentConfig() {
    // The values are matched by position, so they must keep the order UpdateConfig expects;
    // swapping two of the same type would still compile.
    static UpdateConfig config{
        std::string("https://") + ORVANE_MANIFEST_HOST + ORVANE_MANIFEST_PATH,
        ORVANE_RELEASE_PORTAL_URL,
        ORVANE_RELEASE_REPOSITORY_URL,
        ORVANE_UPDATER_URL,
        ORVANE_WIDE(ORVANE_UPDATER_PUBLISHER),
        parseKeyList(ORVANE_UPDATER_SIGNER_KEYS),
        ORVANE_WIDE(ORVANE_DEV_MANIFEST_FILE),
        ORVANE_WIDE(ORVANE_DEV_RELEASE_BASE_FILE),
    };
    return config;
}

// Returns the pointer by reference so that setUpdatePlatform can redirect it.
const UpdatePlatform*& currentPlatform() {
    static const UpdatePlatform* platform = &systemUpdatePlatform();
    return platform;
}

} // namespace

const UpdateConfig& updateConfig() {
    return currentConfig();
}

// Overwrites the one shared object, so references from updateConfig() see the new values; call it
// while no check is running.
void setUpdateConfig(const UpdateConfig& config) {
    currentConfig() = config;
}

const UpdatePlatform& updatePlatform() {
    return *currentPlatform();
}

void setUpdatePlatform(const UpdatePlatform& platform) {
    static UpdatePlatform replacement;
    // Copied into static storage, so the caller's object may go away afterwards. A second call
    // overwrites the same copy.
    replacement = platform;
    currentPlatform() = &replacement;
}

} // namespace OrvaneUpdate
