/*
 * Reads input files whole, writes the render through a temporary file, and compares file
 * identities to refuse an output that is also an input. The temporary's name and handle are
 * globals rather than members of OutputFile, so that fail can clean up through removePartialOutput
 * from anywhere in the program. The calls must come in the order open, write, commit, and until
 * commit succeeds a failure exit deletes the temporary.
 */
#include "tools/common/FileIdentity.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostFiles.h"
#include <algorithm>
#include <windows.h>

namespace {

// The render's temporary file, closed and removed by every failure exit.
std::wstring gPartialOutput;
// A valid handle means the temporary is still open; a name without a handle means it is closed but
// not yet moved into place.
HANDLE gPartialHandle = INVALID_HANDLE_VALUE;

// Opens without asking for read or write access and with full sharing, so a file in use elsewhere
// can still be identified. Backup semantics let directories be opened too. A path that cannot be
// opened comes back with exists not set here.
FileIdentity identityOf(const std::wstring& path) {
    FileIdentity id;
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(file);
    return id;
}

[[noreturn]] void failWrite(const std::wstring& path, DWORD error) {
    fail(kRunError, "cannot write %s: %s", shown(path).c_str(), systemMessage(error).c_str());
}

} // namespace

void refuseOverwritingInputs(const Options& o) {
    if (o.outPath.empty()) return;
    const FileIdentity out = identityOf(o.outPath);
    // An output that does not exist yet cannot be one of the files being read.
    if (!out.exists) return;
    const std::string refusal = overwriteRefusal(
        out, "--out " + shown(o.outPath),
        {{o.inPath.empty() ? FileIdentity() : identityOf(o.inPath), "the input file"},
         {identityOf(o.pluginPath), "the plug-in"}});
    if (!refusal.empty()) fail(kUsageError, "%s", refusal.c_str());
}

bool readFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes, std::string& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size);
    if (ok && size.QuadPart >= (1ll << 32)) {
        CloseHandle(file);
        error = systemMessage(ERROR_FILE_TOO_LARGE); // read whole into memory: 4 GiB is the most
        return false;
    }
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        size_t done = 0;
        // ReadFile takes a 32-bit count, so the file is read in pieces of at most 1 GiB: 2.5 GiB
        // needs at least three. A read of zero bytes before the expected end counts as failure,
        // which also stops the loop from spinning.
        while (ok && done < bytes.size()) {
            DWORD n = 0;
            ok = ReadFile(file, bytes.data() + done,
                          DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) &&
                 n > 0;
            done += n;
        }
    }
    // Taken before CloseHandle, which could replace the last error.
    if (!ok) error = systemMessage(GetLastError());
    CloseHandle(file);
    return ok;
}

void OutputFile::open(const std::wstring& path) {
    finalPath = path;
    // The process ID keeps two hosts rendering to the same output apart: process 4242 writes
    // "out.wav.partial-4242".
    gPartialOutput = path + L".partial-" + std::to_wstring(GetCurrentProcessId());
    gPartialHandle = CreateFileW(gPartialOutput.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (gPartialHandle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // With the name cleared, the cleanup inside fail does not delete a file this run failed to
        // open.
        gPartialOutput.clear();
        failWrite(path, error);
    }
}

void OutputFile::write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(gPartialHandle, bytes.data() + done,
                       DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) ||
            n == 0)
            failWrite(finalPath, GetLastError());
        done += n;
    }
}

void OutputFile::commit() {
    // The temporary was opened without sharing, so it must be closed before it can be moved. The
    // handle is reset before the result is checked, or the cleanup would close it a second time.
    const bool closed = CloseHandle(gPartialHandle);
    gPartialHandle = INVALID_HANDLE_VALUE;
    if (!closed) failWrite(finalPath, GetLastError());
    if (!MoveFileExW(gPartialOutput.c_str(), finalPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failWrite(finalPath, GetLastError());
    // Cleared only after the move succeeds; from here on the cleanup has nothing to delete.
    gPartialOutput.clear();
}

void removePartialOutput() {
    // Close comes before delete because the open handle does not share deletion. With nothing
    // pending, both steps are skipped.
    if (gPartialHandle != INVALID_HANDLE_VALUE) CloseHandle(gPartialHandle);
    gPartialHandle = INVALID_HANDLE_VALUE;
    if (!gPartialOutput.empty()) DeleteFileW(gPartialOutput.c_str());
    gPartialOutput.clear();
}
