#pragma once
// What the update service needs from the system, behind one replaceable table so that
// tests can put a loopback server, a recorded shell or a scripted panel in its place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace OrvaneUpdate {

// The maker's addresses and the developer override files, fixed at build time.
struct UpdateConfig {
    std::string manifestUrl;          // the default manifest source (without the time stamp)
    std::string releasePortalUrl;     // opened by the panel's second button
    std::string releaseRepositoryUrl; // opened when no usable updater exists
    std::string updaterUrl;           // the default updater download
    std::wstring updaterPublisher;    // subject name the updater's signing certificate carries
    std::vector<std::string> updaterSignerKeys; // SHA-256 (hex) of the accepted signing keys
    std::wstring devManifestFile;               // empty: no developer override manifest
    std::wstring devReleaseBaseFile;            // empty: no developer override base URL
};

const UpdateConfig& updateConfig();
void setUpdateConfig(const UpdateConfig& config); // tests

// What the panel shows: copies of the client's fields taken when it opens.
struct UpdatePanelSnapshot {
    std::string productName;
    std::string installedVersion;
    int32_t installedBuild = 0;
    std::string latestVersion;
    uint32_t latestBuild = 0;
    std::string releaseNotes;
    std::wstring installedPath;
    int32_t status = 0;
};

struct UpdateFlowState;
struct SignatureFacts;

// What the panel shows while it is open: the check running, its result, or the updater
// being fetched and verified. The work runs on a worker thread; the panel, on the editor's
// thread, watches the flags and never waits for the worker.
enum class PanelStage : int32_t { Checking, Result, Fetching };

// One transfer as the panel sees it from the editor's thread while a worker runs it.
struct TransferProgress {
    std::atomic<bool> cancelled{false}; // set by the panel: the transfer ends at once
    std::atomic<uint64_t> received{0};  // body bytes so far
    std::atomic<uint64_t> expected{0};  // Content-Length, 0 when unknown
};

struct UpdatePanelSession {
    PanelStage stage = PanelStage::Checking; // editor thread
    std::mutex lock;                         // snapshot
    UpdatePanelSnapshot snapshot;            // the check's result, for the Result stage
    std::atomic<bool> checkDone{false};
    std::atomic<bool> fetchDone{false};
    TransferProgress check;
    TransferProgress fetch;
};

// Results of the panel besides the choices: the Fetching stage's work has ended.
constexpr int32_t kPanelWorkDone = 1;

enum class ShellOutcome { Started, Cancelled, Failed };

// Limits of the bytes taken from outside.
constexpr size_t kManifestBodyLimit = 64 * 1024;
constexpr size_t kUpdaterBodyLimit = 64 * 1024 * 1024;
constexpr size_t kDevManifestLimit = 99999;
constexpr uint64_t kCheckBudgetMs = 8000;
constexpr uint64_t kDownloadBudgetMs = 60000;

struct UpdatePlatform {
    // Folders and files. Paths are wide; an empty answer means unknown.
    std::wstring (*applicationDataFolder)();
    std::wstring (*moduleFilePath)(); // this plug-in's own module; a truncated path is unknown
    std::wstring (*hostExecutablePath)();
    bool (*pathExists)(const std::wstring& path);
    // Whole file of at most `limit` bytes; false when missing, unreadable or larger.
    bool (*readFile)(const std::wstring& path, size_t limit, std::string& bytes);
    void (*createFolder)(const std::wstring& path);
    bool (*folderUserWritable)(const std::wstring& folder); // by this user
    // The folder or one of its parents lets users other than the administrators, the
    // system and this user write or replace files in it.
    bool (*writableByOthers)(const std::wstring& folder);
    // The same with this user counted among the others: anyone but the administrators and
    // the system may write or replace files in the folder or a parent, or owns one of them.
    // A program started from such a folder can be handed a planted DLL by any process.
    bool (*writableByNonAdmins)(const std::wstring& folder);
    // The program-files folder (common: its "Common Files") as the known-folder API names
    // it; empty when unknown.
    std::wstring (*programFilesFolder)(bool common);
    bool (*replaceFile)(const std::wstring& from, const std::wstring& to); // in one step
    void (*removeFile)(const std::wstring& path);

    // HTTP GET; both give up at `deadlineMs` on the monotonic clock or when `progress`
    // (may be null) is cancelled.
    bool (*fetchText)(const std::string& url, uint64_t deadlineMs, std::string& body,
                      TransferProgress* progress);
    // True when more than 1024 bytes were written to `target`, a file it makes anew (a
    // file or link already there fails the fetch).
    bool (*fetchFile)(const std::string& url, const std::wstring& target, uint64_t deadlineMs,
                      TransferProgress* progress);
    uint64_t (*monotonicMs)();
    uint64_t (*unixSeconds)();

    // The updater is verified and started through one handle that nobody can write or
    // delete through while it is open.
    void* (*openLocked)(const std::wstring& path); // nullptr when it cannot be opened
    // The signature check of the system on the held file; false when it could not run.
    bool (*readSignature)(void* lockedFile, const std::wstring& path, SignatureFacts& facts);
    void (*closeLocked)(void* lockedFile);
    // The path the system gives for the held file itself (not the path it was opened by).
    std::wstring (*finalPath)(void* lockedFile);
    // Starts the program at `path`, elevated or not, with no folder of its own in its DLL
    // search. The process comes back for sameImage (held before it runs where the system
    // allows) and endStart; null on failure.
    void* (*startUpdater)(void* owner, const std::wstring& path, bool elevated,
                          const std::wstring& parameters, ShellOutcome& outcome);
    // Whether the started process's image is the held file (same volume and file index).
    bool (*sameImage)(void* process, void* lockedFile);
    // Lets the process run (it may have been created suspended), or terminates it.
    void (*endStart)(void* process, bool terminate);

    // User interface (editor thread).
    void* (*resolveOwner)(void* owner); // the owner, or the active or foreground window
    ShellOutcome (*shellExecute)(void* owner, const wchar_t* verb, const std::wstring& file,
                                 const std::wstring& parameters);
    // The panel's modal loop for the session's stage. Checking turns into Result when the
    // check is done; a choice there answers 6, 7 or 2. Fetching answers kPanelWorkDone when
    // the work is done. Cancel, Escape or a close answer 2 at once, work or no work; -1 when
    // the panel cannot be created.
    int32_t (*showUpdatePanel)(void* owner, UpdatePanelSession& session, UpdateFlowState& flow);
    void (*closeUpdatePanel)(UpdateFlowState& flow);
    int32_t (*messageBox)(void* owner, const std::wstring& text, const std::wstring& caption,
                          uint32_t flags);
    // Runs work(context) on a thread of its own that keeps this module loaded until it ends.
    void (*startWorker)(void (*work)(void*), void* context);
    // Keeps the thread's windows answering until `done` (when no panel could be shown).
    void (*waitPumping)(const std::atomic<bool>& done);
};

// Why the last transfer of this thread failed while sending or waiting for the answer: the
// system's error (on Windows a WinHTTP code: a refused certificate, a name that did not
// resolve, a refused connection); 0 when it failed elsewhere or did not fail.
uint32_t lastTransferError();

const UpdatePlatform& updatePlatform();
const UpdatePlatform& systemUpdatePlatform();
void setUpdatePlatform(const UpdatePlatform& platform); // tests

} // namespace OrvaneUpdate
