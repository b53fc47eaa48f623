#include "update/UpdaterHandOver.h"
#include "shield/HostShield.h"
#include "update/ReleaseManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUrl.h"
#include "update/UpdaterSignature.h"
#include <cwctype>

namespace OrvaneUpdate {

namespace {

constexpr const wchar_t* kUpdaterName = L"OrvaneUpdater.exe";
constexpr int32_t kChooseUpdater = 6;
constexpr int32_t kChoosePortal = 7;
constexpr uint32_t kFallbackBoxFlags = 0x40043; // Yes/No/Cancel, information, topmost

std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

bool signatureGood(void* file, const std::wstring& path, UpdaterOrigin origin) {
    const UpdateConfig& config = updateConfig();
    SignatureFacts facts;
    return updatePlatform().readSignature(file, path, facts) &&
           acceptedSignature(facts, config.updaterPublisher, config.updaterSignerKeys, origin);
}

bool verifiedAt(const std::wstring& path, FoundUpdater& found) {
    const UpdatePlatform& platform = updatePlatform();
    if (!platform.pathExists(path)) return false;
    void* file = platform.openLocked(path);
    if (!file) return false;
    if (!signatureGood(file, path, UpdaterOrigin::Installed)) {
        platform.closeLocked(file);
        return false;
    }
    found.path = path;
    found.lockedFile = file;
    return true;
}

// A download lands beside the target first and replaces it only once it has passed the
// signature check, so a failed or forged download never costs the copy already there.
bool downloadVerified(const std::string& url, const std::wstring& target) {
    const UpdatePlatform& platform = updatePlatform();
    const std::wstring temp = target + L".download";
    bool replaced = false;
    if (transportAllowed(url) &&
        platform.fetchFile(url, temp, platform.monotonicMs() + kDownloadBudgetMs, nullptr)) {
        if (void* file = platform.openLocked(temp)) {
            const bool verified = signatureGood(file, temp, UpdaterOrigin::Downloaded);
            platform.closeLocked(file);
            replaced = verified && platform.replaceFile(temp, target);
        }
    }
    if (!replaced) platform.removeFile(temp);
    return replaced;
}

void openPage(void* owner, const std::string& url) {
    updatePlatform().shellExecute(owner, L"open", widened(url), std::wstring());
}

UpdatePanelSnapshot snapshotOf(OrvaneUpdateClient& client) {
    UpdatePanelSnapshot snapshot;
    std::lock_guard<std::mutex> fields(client.fieldLock);
    snapshot.productName = client.productName;
    snapshot.installedVersion = client.installedVersion;
    snapshot.installedBuild = client.installedBuild;
    snapshot.latestVersion = client.latestVersion;
    snapshot.latestBuild = client.latestBuild;
    snapshot.downloadUrl = client.downloadUrl;
    snapshot.releaseNotes = client.releaseNotes;
    snapshot.installedPath = client.installedPath;
    snapshot.status = client.status.load();
    return snapshot;
}

} // namespace

std::wstring pluginFolderOf(const std::wstring& installedPath) {
    const size_t cut = installedPath.find_last_of(L"\\/");
    return cut == std::wstring::npos ? installedPath : installedPath.substr(0, cut);
}

std::vector<std::wstring> installedUpdaterCandidates(const std::wstring& programFiles,
                                                     const std::wstring& commonFiles) {
    std::vector<std::wstring> candidates;
    if (!programFiles.empty())
        candidates.push_back(programFiles + L"\\VstPlugins\\" + kUpdaterName);
    if (!commonFiles.empty()) candidates.push_back(commonFiles + L"\\VST3\\" + kUpdaterName);
    return candidates;
}

std::wstring downloadedUpdaterPath(const std::wstring& appDataFolder) {
    return joinPath(suiteFolder(appDataFolder), kUpdaterName);
}

std::wstring quoteArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote: there they are doubled, and the quote
        // itself is escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\'); // before the closing quote
    quoted.push_back(L'"');
    return quoted;
}

std::wstring updaterParameters(const std::wstring& pluginFolder, const std::wstring& hostPath) {
    std::wstring parameters;
    if (!pluginFolder.empty()) parameters += L" --seed-dir " + quoteArgument(pluginFolder);
    if (!hostPath.empty()) parameters += L" --relaunch " + quoteArgument(hostPath);
    return parameters;
}

FoundUpdater findUpdater(OrvaneUpdateClient& client) {
    const UpdatePlatform& platform = updatePlatform();
    std::wstring installedPath;
    {
        std::lock_guard<std::mutex> fields(client.fieldLock);
        installedPath = client.installedPath;
    }
    FoundUpdater found;
    const auto candidates = installedUpdaterCandidates(platform.programFilesFolder(false),
                                                       platform.programFilesFolder(true));
    for (const std::wstring& candidate : candidates)
        if (!platform.writableByOthers(pluginFolderOf(candidate)) && verifiedAt(candidate, found))
            return found;

    const std::wstring appData = platform.applicationDataFolder();
    if (appData.empty()) return found;
    platform.createFolder(suiteFolder(appData));
    const std::wstring target = downloadedUpdaterPath(appData);
    const std::string base = resolveReleaseBase();
    const std::string& fallback = updateConfig().updaterUrl;
    if (!base.empty()) {
        if (!downloadVerified(base + "/precompiled/OrvaneUpdater.exe", target))
            downloadVerified(fallback, target);
    } else {
        downloadVerified(fallback, target);
    }
    // A copy from an earlier run serves when the network is down, after the same check.
    if (!platform.writableByOthers(suiteFolder(appData))) verifiedAt(target, found);
    return found;
}

void releaseUpdater(FoundUpdater& updater) {
    if (updater.lockedFile) updatePlatform().closeLocked(updater.lockedFile);
    updater.lockedFile = nullptr;
}

void handOverToUpdater(OrvaneUpdateClient& client, void* owner) {
    const UpdatePlatform& platform = updatePlatform();
    std::wstring folder;
    {
        std::lock_guard<std::mutex> fields(client.fieldLock);
        folder = pluginFolderOf(client.installedPath);
    }
    FoundUpdater updater = findUpdater(client);
    if (!updater) {
        openPage(owner, updateConfig().releaseRepositoryUrl);
        return;
    }
    // Elevation only for a copy that an administrator protects; a copy the user can write
    // gains nothing from it (the updater elevates itself when it must). The host's path
    // goes only to an updater that runs as the user.
    const bool elevate = !platform.folderUserWritable(pluginFolderOf(updater.path));
    const std::wstring hostPath = platform.hostExecutablePath();
    // Started by the path of the verified file itself, so that a junction re-pointed in a
    // parent folder cannot change what starts.
    const std::wstring path = platform.finalPath(updater.lockedFile);
    ShellOutcome outcome = ShellOutcome::Failed;
    void* process = nullptr;
    if (!path.empty()) {
        process = platform.startUpdater(
            owner, path, elevate, updaterParameters(folder, elevate ? L"" : hostPath), outcome);
        if (!process && elevate && outcome == ShellOutcome::Failed)
            process = platform.startUpdater(owner, path, false, updaterParameters(folder, hostPath),
                                            outcome);
    }
    if (process) {
        const bool same = platform.sameImage(process, updater.lockedFile);
        platform.endStart(process, !same);
        if (!same) openPage(owner, updateConfig().releaseRepositoryUrl);
    }
    releaseUpdater(updater);
}

std::wstring fallbackMessageText(const std::string& productName,
                                 const std::string& installedVersion) {
    return L"ORVANE AUDIO SUITE // UPDATE CONTROL\n\n" + widened(productName) + L" v" +
           widened(installedVersion) +
           L"\n\n[YES] Launch OrvaneUpdater (All 18 Plugins)\n[NO] Open Release Portal\n"
           L"[CANCEL] Close";
}

namespace {

// Clears `running` on every way out of a flow, a caught fault included, and then runs the
// release that an effClose during the flow left for it.
struct RunningScope {
    UpdateFlowState& flow;
    bool& released;
    RunningScope(UpdateFlowState& state, bool& freed) : flow(state), released(freed) {}
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    ~RunningScope() {
        void (*release)(void*) = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> hold(flow.lock);
            flow.running = false;
            release = flow.release;
            context = flow.releaseContext;
            flow.release = nullptr;
        }
        if (!release) return;
        released = true;
        release(context); // frees the instance, this client with it
    }
};

struct FlowCall {
    OrvaneUpdateClient& client;
    void* ownerWindow;
};

void flowBody(void* context) {
    auto* call = static_cast<FlowCall*>(context);
    OrvaneUpdateClient& client = call->client;
    UpdateFlowState& flow = client.flow;
    const UpdatePlatform& platform = updatePlatform();
    void* owner = platform.resolveOwner(call->ownerWindow);

    std::string productName;
    int32_t installedBuild = 0;
    {
        std::lock_guard<std::mutex> fields(client.fieldLock);
        productName = client.productName;
        installedBuild = client.installedBuild;
    }
    void* cursor = platform.beginWait();
    checkManifest(client, productName, installedBuild);
    platform.endWait(cursor);

    const UpdatePanelSnapshot snapshot = snapshotOf(client);
    int32_t result = platform.showUpdatePanel(owner, snapshot, flow);
    if (result < 0 && client.isAlive())
        result = platform.messageBox(
            owner, fallbackMessageText(snapshot.productName, snapshot.installedVersion),
            L"Orvane Audio Suite - Auto-Updater", kFallbackBoxFlags);
    // The host may have closed the plug-in while the panel was open: then nothing more.
    if (!client.isAlive()) return;
    if (result == kChooseUpdater)
        handOverToUpdater(client, owner);
    else if (result == kChoosePortal)
        openPage(owner, updateConfig().releasePortalUrl);
}

} // namespace

bool runUpdateFlow(OrvaneUpdateClient& client, void* ownerWindow) {
    UpdateFlowState& flow = client.flow;
    if (!client.isAlive()) return true;
    {
        std::lock_guard<std::mutex> hold(flow.lock);
        if (flow.running) return true; // one flow at a time: a second request is ignored
        flow.running = true;
    }
    bool released = false;
    {
        RunningScope scope(flow, released);
        FlowCall call{client, ownerWindow};
        // A fault inside the flow is logged and ends the flow, not the editor's message.
        runGuarded(kShieldWindow, flow.faulted, flowBody, &call);
    }
    return !released;
}

void releaseAfterUpdateFlow(OrvaneUpdateClient& client, void (*release)(void*), void* context) {
    {
        std::lock_guard<std::mutex> hold(client.flow.lock);
        if (client.flow.running) {
            client.flow.release = release;
            client.flow.releaseContext = context;
            return;
        }
    }
    release(context);
}

void closeUpdatePanel(OrvaneUpdateClient& client) {
    if (client.flow.panelWindow) updatePlatform().closeUpdatePanel(client.flow);
}

} // namespace OrvaneUpdate
