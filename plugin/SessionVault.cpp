#include "plugin/SessionVault.h"
#include "plugin/PluginInstance.h"

namespace {
const char* const kVaultProduct = kProductName;
}

std::wstring crashVaultFolder() {
    std::wstring folder = vaultfs::applicationDataFolder();
    if (folder.empty()) return folder;
#if defined(_WIN32)
    const wchar_t separator = L'\\';
#else
    const wchar_t separator = L'/';
#endif
    folder += separator;
    folder += L"OrvaneAudio";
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
    std::string bytes;
    const std::wstring path = sessionVaultPath(productName);
    if (path.empty() || !vaultfs::readWholeFile(path, bytes)) return std::string();
    return bytes;
}

bool probeSessionVault(const std::string& productName) {
    const std::wstring path = sessionVaultPath(productName);
    if (path.empty()) return false;
    vaultfs::removeStaleTemporaries(path);
    return vaultfs::fileSize(path) > 16;
}

void PluginInstance::saveSessionVault() {
    if (writeSessionVault(kVaultProduct, writeStateChunk())) control.vaultAvailable = true;
}

void PluginInstance::recoverSessionVault() {
    const std::string text = readSessionVault(kVaultProduct);
    if (text.empty()) return;
    pushUndoSnapshot();
    readStateChunk(text.data(), text.size());
    editor.redrawPending = true;
    requestRepaint();
}

void PluginInstance::tickAutosave() {
    if (editor.autosaveCountdown <= 0) return;
    if (--editor.autosaveCountdown == 0) saveSessionVault();
}
