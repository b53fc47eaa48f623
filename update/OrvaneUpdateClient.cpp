/*
 * Fills in the client's product identity and module path on first use, and ends its life through
 * the shared LifeGuard. Shutdown and destruction both clear `alive` under the guard's mutex, so a
 * worker that tests the flag while holding that mutex never writes to a client already gone.
 */
#include "update/OrvaneUpdateClient.h"
#include "ProductIdentity.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"

namespace OrvaneUpdate {

void OrvaneUpdateClient::initUpdateClient() {
    initialise(::kProductName, ::kProductVersionText, ::kProductBuild);
}

void OrvaneUpdateClient::initialise(const std::string& name, const std::string& version,
                                    int32_t build) {
    const UpdatePlatform& platform = updatePlatform();
    std::lock_guard<std::mutex> fields(fieldLock);
    productName = name;
    installedVersion = version;
    installedBuild = build;
    installedPath = platform.moduleFilePath();
    if (!installedPath.empty()) return;
    // The module's own path is unknown: assume the usual plug-in folder, or the one the
    // user named in the settings if it exists.
    std::wstring folder = L"C:\\Program Files\\VstPlugins";
    const std::string vstDir = readSetting("VstDir", kVstDirLimit);
    if (!vstDir.empty()) {
        const std::wstring wide(vstDir.begin(), vstDir.end());
        if (platform.pathExists(wide)) folder = wide;
    }
    installedPath = folder + L"\\" + std::wstring(productName.begin(), productName.end()) + L".dll";
}

OrvaneUpdateClient::~OrvaneUpdateClient() {
    // Waits for a check that is publishing under this mutex; the fields it writes are freed only
    // afterwards.
    std::lock_guard<std::mutex> life(lifeGuard->mutex);
    lifeGuard->alive = false;
}

bool OrvaneUpdateClient::isAlive() const {
    std::lock_guard<std::mutex> life(lifeGuard->mutex);
    return lifeGuard->alive;
}

void OrvaneUpdateClient::shutdownUpdateClient() {
    {
        // The inner scope releases the mutex before the panel is closed, so a check that needs the
        // guard is not held up by the closing.
        std::lock_guard<std::mutex> life(lifeGuard->mutex);
        lifeGuard->alive = false;
    }
    closeUpdatePanel(*this);
}

} // namespace OrvaneUpdate
