// User presets on the Windows file layer: the folder under %APPDATA%, a file system that
// ignores letter case, and what FindFirstFile's patterns also match.
#include "plugin/UserPresets.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Adjacent literals join with nothing between them. A test compares loaded state text with this
// whole string, so it must be text that comes back from a save unchanged.
constexpr const char* kSavedText =
    "OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,0.24,0.61,0.62,0.59,0.82,"
    "0.5,1,1,0";

// GetEnvironmentVariableW returns 0 on failure, the length without the terminator on success, and
// the size needed when the buffer is too small. So 511 characters still fit, while 512 return 513;
// an unset and an overlong variable both give an empty string.
std::wstring environment(const wchar_t* name) {
    wchar_t buffer[512];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 512);
    return n > 0 && n < 512 ? std::wstring(buffer, n) : std::wstring();
}

// CREATE_ALWAYS empties a file that already exists. The function must return void because
// ASSERT_NE leaves with a bare return; that ends only this helper, and the calling test runs on.
void writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A failed search gives an empty list, so a missing folder looks like an empty one. Skipping
// directories also drops "." and "..".
std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<std::string> namesOf(const UserPresetList& list) {
    std::vector<std::string> names;
    for (const UserPresetEntry& entry : list.entries)
        names.push_back(entry.name);
    return names;
}

class UserPresetsWin : public testing::Test {
  protected:
    void SetUp() override {
        folder = userPresetFolder();
        ASSERT_FALSE(folder.empty());
        // Clears the real preset folder of the account that runs the test, since the tests count
        // on starting without files. Subfolders stay.
        for (const std::wstring& name : filesIn(folder))
            DeleteFileW((folder + L"\\" + name).c_str());
    }
    std::wstring folder;
};

} // namespace

TEST_F(UserPresetsWin, FolderIsUnderAppData) {
    EXPECT_EQ(folder, environment(L"APPDATA") + L"\\OrvaneAudio\\Presets");
    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(UserPresetsWin, AnotherSpellingReplacesTheOneFileAndKeepsIt) {
    // This first text differs from kSavedText, so the load further down shows which of the two
    // saves the file holds.
    ASSERT_EQ(saveUserPreset(folder, "Warm Pad", "OVTX1:3:", false).outcome,
              PresetSaveOutcome::Saved);
    EXPECT_EQ(saveUserPreset(folder, "WARM PAD", kSavedText, false).outcome,
              PresetSaveOutcome::Exists);
    ASSERT_EQ(saveUserPreset(folder, "WARM PAD", kSavedText, true).outcome,
              PresetSaveOutcome::Saved);
    const UserPresetList list = listUserPresets(folder);
    ASSERT_EQ(list.entries.size(), 1u) << "one file, whatever its spelling";
    EXPECT_TRUE(list.entries[0].readable());
    EXPECT_EQ(loadUserPreset(folder, "warm pad").stateText, kSavedText);
    EXPECT_TRUE(removeUserPreset(folder, "Warm pad"));
    EXPECT_TRUE(filesIn(folder).empty()) << "no temporary file stays behind";
}

TEST_F(UserPresetsWin, ListsOnlyPresetFilesReadToTheirLimit) {
    writeFile(folder + L"\\Glass Hall.ovtx", kSavedText);
    // One byte over the limit: the file must still be listed, but as TooLarge. Its upper-case
    // extension checks that case is ignored there too.
    writeFile(folder + L"\\Large.OVTX", std::string(kUserPresetReadLimit + 1, '0'));
    writeFile(folder + L"\\Longer.ovtxa", kSavedText); // the pattern *.ovtx matches it too
    writeFile(folder + L"\\Notes.txt", kSavedText);
    CreateDirectoryW((folder + L"\\Folder.ovtx").c_str(), nullptr);
    const UserPresetList list = listUserPresets(folder);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Glass Hall", "Large"}));
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_TRUE(list.entries[0].readable());
    EXPECT_EQ(list.entries[1].state, PresetFileState::TooLarge);
    const PresetLoadResult fromPath = loadUserPresetFile(presetfs::pathFromCommandLine(
        std::string(folder.begin(), folder.end()) + "\\Glass Hall.ovtx"));
    EXPECT_TRUE(fromPath.loaded) << fromPath.message;
    // SetUp deletes only files, so this directory would otherwise remain for later runs.
    RemoveDirectoryW((folder + L"\\Folder.ovtx").c_str());
}

// A pipe that never writes would hold a read for ever: only files on a disk are read.
TEST_F(UserPresetsWin, APipeIsNeverReadAsAPresetFile) {
    const std::wstring pipe =
        L"\\\\.\\pipe\\orvane-preset-" + std::to_wstring(GetCurrentProcessId());
    // The server end only writes, and sends nothing unless the reader is stuck. It stays open
    // until the load has ended, since without a server the open would fail by itself and prove
    // nothing.
    HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Load {
        std::wstring path;
        PresetLoadResult result;
    } load{pipe, {}};
    // A lambda without captures converts to a plain thread function, so the data travels through
    // the context pointer. That data lives on this stack, so the thread must end before the test
    // returns.
    HANDLE reader = CreateThread(
        nullptr, 0,
        [](void* context) -> DWORD {
            auto* l = static_cast<Load*>(context);
            l->result = loadUserPresetFile(l->path);
            return 0;
        },
        &load, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    const bool stuck = WaitForSingleObject(reader, 10000) != WAIT_OBJECT_0;
    if (stuck) { // let the read end, so that the test ends
        DWORD written = 0;
        WriteFile(server, "OVTX1:0:", 8, &written, nullptr);
        DisconnectNamedPipe(server);
        WaitForSingleObject(reader, INFINITE);
    }
    CloseHandle(reader);
    EXPECT_FALSE(stuck) << "the read waited on the pipe";
    const PresetLoadResult& result = load.result;
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.state, PresetFileState::CannotOpen);
    CloseHandle(server);
}
