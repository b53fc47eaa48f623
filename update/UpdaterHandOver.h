#pragma once
// The hand-over to the maker's separate updater program: where an updater may lie, its
// verification and its start (the flow around it is update/UpdateFlow.cpp).
#include "update/OrvaneUpdateClient.h"
#include "update/UpdatePlatform.h"
#include "update/UpdaterSignature.h"
#include <string>
#include <vector>

namespace OrvaneUpdate {

// The plug-in's folder: the installed path up to its last "\" or "/", or the whole path
// when it has neither.
std::wstring pluginFolderOf(const std::wstring& installedPath);

// The places an installed updater may lie, in the order they are tried: only folders under
// the program-files folders, which administrators own. Neither the plug-in's folder nor the
// host's current folder is one of them: the signature covers the program, not the DLLs it
// would load from beside it.
std::vector<std::wstring> installedUpdaterCandidates(const std::wstring& programFiles,
                                                     const std::wstring& commonFiles);
std::wstring downloadedUpdaterPath(const std::wstring& appDataFolder);

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoteArgument(const std::wstring& argument);

// The updater's parameters: ` --seed-dir "<folder>"` when the folder is known, then
// ` --relaunch "<host program>"` when the host's path is known. An elevated updater gets
// neither the host's path nor a folder that anyone but the administrators may write.
std::wstring updaterParameters(const std::wstring& pluginFolder, const std::wstring& hostPath);

// An updater that passed the signature check, still held open so that it cannot be
// swapped before it starts. Installed: in a folder only administrators can write, so it
// may start elevated. Downloaded: in the user's own folder, verified with a known
// revocation status every time, and started only as the user.
struct FoundUpdater {
    std::wstring path;
    void* lockedFile = nullptr;
    UpdaterOrigin origin = UpdaterOrigin::Downloaded;
    explicit operator bool() const { return lockedFile != nullptr; }
};
// The search for an updater, the downloads reporting to (and cancelled by) `progress`, which
// may be null; it never touches the client, so a worker may run it.
FoundUpdater findUpdaterFor(TransferProgress* progress);
// Starts a found updater (or opens the release repository page when there is none) and
// lets go of its file.
void startFoundUpdater(FoundUpdater& updater, const std::wstring& pluginFolder, void* owner);
void releaseUpdater(FoundUpdater& updater);

// Opens a page of the maker's site in the user's browser.
void openReleasePage(void* owner, const std::string& url);

std::wstring fallbackMessageText(const std::string& productName,
                                 const std::string& installedVersion);

} // namespace OrvaneUpdate
