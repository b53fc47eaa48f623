#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace OrvaneUpdate {

// Result of the last release check, as the top bar and the update panel read it.
enum UpdateStatus : int32_t {
    NotChecked = 0,
    UpToDate = 2,
    UpdateAvailable = 3,
    CheckFailed = 6,
};

// Tells a running check whether the client may still be written. The client holds the
// only reference; shutdownUpdateClient clears `alive` for good.
struct LifeGuard {
    std::mutex mutex;
    bool alive = true;
};

// The state of the one update flow an instance may run at a time (editor thread only).
// A host that closes the plug-in from inside the flow's panel loop gets the instance freed
// when the flow has unwound, never while its frames still use it.
struct UpdateFlowState {
    std::mutex lock; // running and release: the host may close the plug-in from another thread
    bool running = false;
    std::atomic<void*> panelWindow{nullptr}; // the open update panel, if any (a close reads it)
    void (*release)(void*) = nullptr;        // set when the instance was closed during the flow
    void* releaseContext = nullptr;
    std::atomic<bool> faulted{false}; // a fault inside a flow ended it (logged)
};

// The per-instance update client. It holds the product identity and the result of the
// last release check; the check itself runs only when the user asks for it.
struct OrvaneUpdateClient {
    std::atomic<int32_t> status{NotChecked}; // read by the top bar without a lock
    std::string productName;
    std::string installedVersion;
    int32_t installedBuild = 0;
    std::string latestVersion;
    uint32_t latestBuild = 0;
    std::string releaseNotes;
    std::wstring installedPath;
    std::mutex fieldLock; // every field above but status; taken after the LifeGuard's mutex
    std::shared_ptr<LifeGuard> lifeGuard = std::make_shared<LifeGuard>();
    UpdateFlowState flow;

    // Reads nothing: the settings are read when the client is first put to use.
    OrvaneUpdateClient() = default;
    // A worker still ending may hold the guard: it must find the client gone, however the
    // client ends.
    ~OrvaneUpdateClient();
    OrvaneUpdateClient(const OrvaneUpdateClient&) = delete;
    OrvaneUpdateClient& operator=(const OrvaneUpdateClient&) = delete;

    // Product identity (ProductIdentity.h) and the module's own path: the client's first
    // use.
    void initUpdateClient();
    void initialise(const std::string& name, const std::string& version, int32_t build);
    // The client ends for good: checks write nothing more, an open update panel closes.
    void shutdownUpdateClient();
    bool isAlive() const;
};

// The user's request for updates (a click on the top bar's version label): check the
// release manifest, show the update panel and act on the choice. Called on the editor's
// window thread, which stays in the panel's loop while workers do the network and
// signature work, so the host's windows keep answering. A second request while one runs
// is ignored.
// Answers false when the plug-in was closed during the flow: the caller must then touch
// neither the instance nor its window again.
bool runUpdateFlow(OrvaneUpdateClient& client, void* ownerWindow);

// The plug-in closes: frees the instance through release(context) now, or, when the instance was
// closed from inside a running update flow, as soon as that flow has unwound.
void releaseAfterUpdateFlow(OrvaneUpdateClient& client, void (*release)(void*), void* context);

// Closes the update panel if one is open (the editor or the plug-in closes).
void closeUpdatePanel(OrvaneUpdateClient& client);

} // namespace OrvaneUpdate

using OrvaneUpdate::OrvaneUpdateClient;
