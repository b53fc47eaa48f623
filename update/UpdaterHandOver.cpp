#include "update/UpdaterHandOver.h"
#include "shield/HostShield.h"
#include "update/ReleaseManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUrl.h"
#include "update/UpdaterSignature.h"
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <random>

namespace OrvaneUpdate {

namespace {

constexpr const wchar_t* kUpdaterName = L"OrvaneUpdater.exe";

std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

bool signatureGood(void* file, const std::wstring& path, UpdaterOrigin origin) {
    const UpdateConfig& config = updateConfig();
    SignatureFacts facts;
    return updatePlatform().readSignature(file, path, facts) &&
           acceptedSignature(facts, config.updaterPublisher, config.updaterSignerKeys, origin);
}

bool verifiedAt(const std::wstring& path, UpdaterOrigin origin, FoundUpdater& found) {
    const UpdatePlatform& platform = updatePlatform();
    if (!platform.pathExists(path)) return false;
    void* file = platform.openLocked(path);
    if (!file) return false;
    if (!signatureGood(file, path, origin)) {
        platform.closeLocked(file);
        return false;
    }
    found.path = path;
    found.lockedFile = file;
    found.origin = origin;
    return true;
}

// A name of its own for each download of each flow and instance, which nobody can guess
// in advance to plant a link or a file there (the file is also made new, never opened).
std::wstring downloadName(const std::wstring& target) {
    static std::random_device source;
    static std::mutex sourceLock;
    static std::atomic<uint32_t> downloads{0};
    uint64_t value = 0;
    {
        std::lock_guard<std::mutex> hold(sourceLock);
        value = (uint64_t(source()) << 32) ^ uint64_t(source());
    }
    wchar_t text[40];
    std::swprintf(text, 40, L".%u.%016llx.download", unsigned(downloads.fetch_add(1)),
                  (unsigned long long)value);
    return target + text;
}

// A download lands beside the target first and replaces it only once it has passed the
// signature check, so a failed or forged download never costs the copy already there.
bool downloadVerified(const std::string& url, const std::wstring& target,
                      TransferProgress* progress) {
    const UpdatePlatform& platform = updatePlatform();
    const std::wstring temp = downloadName(target);
    bool replaced = false;
    if (progress) progress->received.store(0);
    if (transportAllowed(url) && !(progress && progress->cancelled.load()) &&
        platform.fetchFile(url, temp, platform.monotonicMs() + kDownloadBudgetMs, progress)) {
        if (void* file = platform.openLocked(temp)) {
            const bool verified = signatureGood(file, temp, UpdaterOrigin::Downloaded);
            platform.closeLocked(file);
            replaced = verified && platform.replaceFile(temp, target);
        }
    }
    if (!replaced) platform.removeFile(temp);
    return replaced;
}

} // namespace

void openReleasePage(void* owner, const std::string& url) {
    updatePlatform().shellExecute(owner, L"open", widened(url), std::wstring());
}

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

FoundUpdater findUpdaterFor(TransferProgress* progress) {
    const UpdatePlatform& platform = updatePlatform();
    FoundUpdater found;
    const auto candidates = installedUpdaterCandidates(platform.programFilesFolder(false),
                                                       platform.programFilesFolder(true));
    for (const std::wstring& candidate : candidates)
        if (!platform.writableByNonAdmins(pluginFolderOf(candidate)) &&
            verifiedAt(candidate, UpdaterOrigin::Installed, found))
            return found;

    const std::wstring appData = platform.applicationDataFolder();
    if (appData.empty()) return found;
    const std::wstring folder = suiteFolder(appData);
    platform.createFolder(folder);
    // Nothing is written into a folder that another user may write, and nothing is taken
    // from it: they could swap the file or plant beside it.
    if (platform.writableByOthers(folder)) return found;
    const std::wstring target = downloadedUpdaterPath(appData);
    const std::string base = resolveReleaseBase();
    const std::string& fallback = updateConfig().updaterUrl;
    if (!base.empty()) {
        if (!downloadVerified(base + "/precompiled/OrvaneUpdater.exe", target, progress))
            downloadVerified(fallback, target, progress);
    } else {
        downloadVerified(fallback, target, progress);
    }
    // A copy from an earlier run serves when the network is down, after the same check as a
    // fresh download: the user's folder makes it no more trusted than one.
    verifiedAt(target, UpdaterOrigin::Downloaded, found);
    return found;
}

void releaseUpdater(FoundUpdater& updater) {
    if (updater.lockedFile) updatePlatform().closeLocked(updater.lockedFile);
    updater.lockedFile = nullptr;
}

void startFoundUpdater(FoundUpdater& updater, const std::wstring& folder, void* owner) {
    const UpdatePlatform& platform = updatePlatform();
    if (!updater) {
        openReleasePage(owner, updateConfig().releaseRepositoryUrl);
        return;
    }
    // Elevation only for an installed copy that only administrators can write, never for a
    // download, whatever a probe of its folder says; a copy the user can write gains
    // nothing from it (the updater elevates itself when it must). The host's path and a
    // folder that anyone but the administrators may write go only to an updater that runs
    // as the user.
    const bool elevate = updater.origin == UpdaterOrigin::Installed &&
                         !platform.folderUserWritable(pluginFolderOf(updater.path));
    const std::wstring hostPath = platform.hostExecutablePath();
    const std::wstring elevatedSeed =
        !folder.empty() && !platform.writableByNonAdmins(folder) ? folder : std::wstring();
    // Started by the path of the verified file itself, so that a junction re-pointed in a
    // parent folder cannot change what starts.
    const std::wstring path = platform.finalPath(updater.lockedFile);
    ShellOutcome outcome = ShellOutcome::Failed;
    void* process = nullptr;
    if (!path.empty()) {
        process = platform.startUpdater(owner, path, elevate,
                                        elevate ? updaterParameters(elevatedSeed, L"")
                                                : updaterParameters(folder, hostPath),
                                        outcome);
        if (!process && elevate && outcome == ShellOutcome::Failed)
            process = platform.startUpdater(owner, path, false, updaterParameters(folder, hostPath),
                                            outcome);
    }
    if (process) {
        const bool same = platform.sameImage(process, updater.lockedFile);
        platform.endStart(process, !same);
        if (!same) openReleasePage(owner, updateConfig().releaseRepositoryUrl);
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

} // namespace OrvaneUpdate
