#pragma once
#include "plugin/StateText.h"
#include "plugin/UndoHistory.h"
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

constexpr int32_t kAutosaveTicks = 30;

// The per-user session vault: one file per product holding the latest state text, so a
// sound survives a host crash. Paths are wide strings, as the Windows file API wants.
std::wstring crashVaultFolder();
std::wstring sessionVaultPath(const std::string& productName);
bool writeSessionVault(const std::string& productName, const std::string& text);
std::string readSessionVault(const std::string& productName);
// The same, but empty for a file larger than `limit` bytes (a state text is far smaller).
constexpr size_t kVaultReadLimit = 16384;
std::string readSessionVault(const std::string& productName, size_t limit);
// True when the vault file exists and holds more than 16 bytes (creates the folders).
bool probeSessionVault(const std::string& productName);

// Platform file layer (SessionVaultWin.cpp on Windows, SessionVaultPosix.cpp elsewhere).
namespace vaultfs {
// The per-user application-data folder: APPDATA (on Linux, when it is not set, the XDG
// data folder); empty when it cannot be found.
std::wstring applicationDataFolder();
void createFolder(const std::wstring& path);
// Writes `bytes` to a temporary file beside `path`, flushes it and moves it over `path`
// in one step; a failure anywhere leaves the old file as it was.
bool replaceFileAtomically(const std::wstring& path, const std::string& bytes);
// How much the next read of a bounded read asks for: a buffer's worth, or the rest up to
// one byte past the limit (a limit of SIZE_MAX reads the whole file).
inline size_t bytesToAsk(size_t buffer, size_t limit, size_t held) {
    const size_t room = limit - held; // held <= limit
    return room >= buffer ? buffer : room + 1;
}
// Reads at most `limit` + 1 bytes, so that a longer file shows as too long without being
// read whole. False when the file cannot be opened or is not a plain file: a link (or a
// reparse point), a pipe, a device or a folder is never read, and opening never waits.
bool readFileUpTo(const std::wstring& path, size_t limit, std::string& bytes);
// File size from the file's attributes, or -1 when it does not exist.
long long fileSize(const std::wstring& path);
// Removes the temporary files that saves cut short by a crash left in `folder`: those of
// replaceFileAtomically (NAME.tmp.*) for the file `name`, or for every name ending in what
// follows a leading '*' in `name`; older than a minute, so that a save in progress is never
// touched; among the folder's first `entryLimit` entries, never a folder, never through a link.
void removeStaleTemporaries(const std::wstring& folder, const std::wstring& name,
                            int32_t entryLimit);
// The same for the file at `path`, among the first kTemporaryScanLimit entries of its folder.
constexpr int32_t kTemporaryScanLimit = 5000;
void removeStaleTemporaries(const std::wstring& path);
} // namespace vaultfs

// The instance's share of the vault: whether RECOVER has something to load, the text found
// at start-up, the last save and the autosave countdown. Construction, then the editor
// thread; only noteHostState comes from the host's thread, and hands its text over through
// a mailbox that the editor thread empties (the audio thread never touches the vault).
struct CrashVault {
    CrashVault(const std::string& productName, StateText& state, UndoHistory& history)
        : productName(productName), state(state), history(history) {}

    bool vaultAvailable = false;
    // The vault's text as this instance found it at start-up: RECOVER loads it, so the
    // instance's own saves never overwrite the state before the user could recover it.
    std::string vaultTextAtStart;
    std::string vaultLastWritten; // the state text of the last save
    // The state the vault need not keep: the last save's, else the one the instance started
    // with or the host last handed it. Anything else the user made is saved.
    std::string stateKnown;
    int32_t autosaveCountdown = 0; // editor timer ticks until the vault is written; 0 none

    // Construction: clears a crashed save's leftovers and reads the text once.
    void probe();
    // An edit arms the countdown; the editor's timer ticks it; a closing editor flushes it.
    void armAutosave() { autosaveCountdown = kAutosaveTicks; }
    // One editor timer tick. The timed save follows the state itself: with no save due, a
    // state that differs from the known one arms the countdown, whatever changed it
    // (programs, undo, A/B, RECOVER, the wheel, any edit).
    void tickAutosave();
    // True while the vault does not yet hold what the user made: a save is counting down,
    // or the next tick arms one.
    bool saveOwed() const;
    // The host handed the instance a state of its own (a project): nothing to save. Any
    // thread; the editor thread takes the text at its next tick.
    void noteHostState();
    void flushAutosave();
    void saveSessionVault();
    // RECOVER: the start-up text (or, without one, the file's) after an undo snapshot;
    // false when there was nothing to load.
    bool recoverSessionVault();

  private:
    // The host's latest state for the editor thread: the lock is held only to move a
    // string in or out, never while a file is touched or a state is written.
    mutable std::mutex hostStateLock;
    std::string hostStateMail;
    bool hostStateWaiting = false;
    // Editor thread: what the host handed over since the last look becomes the known state.
    void takeHostState();

    const std::string& productName;
    StateText& state;
    UndoHistory& history;
};
