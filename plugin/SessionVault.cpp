/*
 * Keeps one crash-recovery file of state text per product and decides when it is rewritten. At
 * start-up, probe reads the old text before this instance can replace it. After that, editor ticks
 * compare the current state with the known one, count down and save, while recovery parses the
 * start-up text and applies it. A state from the host passes through a locked mailbox, emptied
 * before each tick's decision and each save.
 */
#include "plugin/SessionVault.h"
#include "ProductIdentity.h"
#include <limits>
#include <utility>

std::wstring crashVaultFolder() {
    std::wstring folder = vaultfs::applicationDataFolder();
    if (folder.empty()) return folder;
#if defined(_WIN32)
    const wchar_t separator = L'\\';
#else
    const wchar_t separator = L'/';
#endif
    folder += separator;
    folder += kVendorFolderName;
    // Each level is made separately, parent first, since the Windows and POSIX calls behind this
    // create only the last folder of a path.
    vaultfs::createFolder(folder);
    folder += separator;
    folder += L"CrashVault";
    vaultfs::createFolder(folder);
    return folder;
}

std::wstring sessionVaultPath(const std::string& productName) {
    std::wstring folder = crashVaultFolder();
    if (folder.empty()) return folder;
#if defined(_WIN32)
    folder += L'\\';
#else
    folder += L'/';
#endif
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes the wide character
    // 0xE9, not a sign-extended value.
    for (unsigned char c : productName)
        folder += wchar_t(c);
    folder += L"_session.chnk";
    return folder;
}

bool writeSessionVault(const std::string& productName, const std::string& text) {
    if (productName.empty() || text.empty()) return false;
    const std::wstring path = sessionVaultPath(productName);
    if (path.empty()) return false;
    return vaultfs::replaceFileAtomically(path, text);
}

std::string readSessionVault(const std::string& productName) {
    return readSessionVault(productName, std::numeric_limits<size_t>::max());
}

std::string readSessionVault(const std::string& productName, size_t limit) {
    std::string bytes;
    const std::wstring path = sessionVaultPath(productName);
    if (path.empty()) return bytes;
    // The reader may return one byte past the limit, so a 20000-byte file read with limit 16384
    // arrives as 16385 bytes and is refused whole, not cut short.
    if (!vaultfs::readFileUpTo(path, limit, bytes) || bytes.size() > limit) return {};
    return bytes;
}

bool probeSessionVault(const std::string& productName) {
    const std::wstring path = sessionVaultPath(productName);
    if (path.empty()) return false;
    vaultfs::removeStaleTemporaries(path);
    return vaultfs::fileSize(path) > 16;
}

void CrashVault::probe() {
    // Taken as the baseline, so an untouched instance does not arm a save at its first tick.
    stateKnown = state.writeStateChunk();
    vaultAvailable = probeSessionVault(productName);
    // Read once, now: later saves of this instance replace the file.
    vaultTextAtStart = readSessionVault(productName, kVaultReadLimit);
    if (vaultTextAtStart.empty()) vaultAvailable = false;
}

void CrashVault::saveSessionVault() {
    // Emptied first; a host text left waiting would replace stateKnown after this save.
    takeHostState();
    // The same state again writes nothing: a click that changed nothing, or a release
    // right after the autosave.
    std::string text = state.writeStateChunk();
    if (text == vaultLastWritten) return;
    // On failure stateKnown stays as it was, so the next tick still sees a difference and arms
    // another try.
    if (!writeSessionVault(productName, text)) return;
    stateKnown = text;
    vaultLastWritten = std::move(text);
    vaultAvailable = true;
}

bool CrashVault::recoverSessionVault() {
    // What the vault held when this instance started; without it, what it holds now.
    const std::string text = !vaultTextAtStart.empty()
                                 ? vaultTextAtStart
                                 : readSessionVault(productName, kVaultReadLimit);
    // A text that is no state (a damaged file) loads nothing and takes no undo step.
    const ParsedState recovered = parseStateText(text.data(), text.size());
    if (!recovered.ok()) return false;
    history.pushUndoSnapshot();
    state.apply(recovered);
    return true;
}

void CrashVault::noteHostState() {
    std::string text = state.writeStateChunk();
    std::lock_guard<std::mutex> hold(hostStateLock);
    // An untaken older text is dropped, and its memory is freed after the lock is released.
    hostStateMail.swap(text);
    hostStateWaiting = true;
}

void CrashVault::takeHostState() {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(hostStateLock);
        if (!hostStateWaiting) return;
        text.swap(hostStateMail);
        hostStateWaiting = false;
    }
    stateKnown = std::move(text);
}

bool CrashVault::saveOwed() const {
    if (autosaveCountdown > 0) return true;
    const std::string current = state.writeStateChunk();
    std::lock_guard<std::mutex> hold(hostStateLock);
    // A waiting host text counts as known already, so loading a project does not look like an
    // edit.
    return current != (hostStateWaiting ? hostStateMail : stateKnown);
}

void CrashVault::tickAutosave() {
    takeHostState();
    if (autosaveCountdown <= 0) {
        if (saveOwed()) armAutosave();
        return;
    }
    // Armed at 30, the save comes on the thirtieth tick; arming again restarts the wait.
    if (--autosaveCountdown == 0) saveSessionVault();
}

void CrashVault::flushAutosave() {
    if (autosaveCountdown <= 0) return;
    autosaveCountdown = 0;
    saveSessionVault();
}
