#pragma once
// User presets: a sound saved under a name as its state text ("OVTX1:...") in a file
// NAME.ovtx of the user's preset folder, listed beside the factory programs and loaded in
// any project. The editor, the renderer and the host tool share this library; it runs on
// the editor thread or a tool's main thread, never on the audio thread (it touches files).
#include "dsp/ParameterSet.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kUserPresetNameMax = 23;     // the program-name limit
constexpr int32_t kUserPresetListLimit = 1000; // files listed at most, the first by name
// Folder entries looked at, at most, by one listing or one search for other spellings:
// however many files a folder holds, the editor's thread spends a bounded time there.
constexpr int32_t kUserPresetScanLimit = 5000;
constexpr size_t kUserPresetReadLimit = 4096; // bytes read of one file at most
inline constexpr char kUserPresetExtension[] = ".ovtx";

// ---- names ----

enum class PresetNameVerdict : int32_t {
    Good,
    Empty,
    TooLong,        // more than 23 characters
    PathSeparator,  // '/', '\\' or ':'
    BadCharacter,   // anything but ASCII letters, digits, space and -_.()&+#
    OnlyDots,       // ".", "..", "..."
    EdgeSpaceOrDot, // Windows drops trailing ones; leading ones hide or mislead
    DeviceName,     // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension
};
// Whether `name` may name a preset file. Only a good name is ever used in a path.
PresetNameVerdict checkPresetName(std::string_view name);
// The editor's message for a verdict (upper case, ASCII); "" for a good name.
const char* presetNameMessage(PresetNameVerdict verdict);
// Names compare without regard to letter case, as the Windows file system does: "Pad" and
// "PAD" name the same preset on every platform.
bool samePresetName(std::string_view a, std::string_view b);
// The browser's order: by name ignoring case, then by bytes, so the order is total.
bool presetNameBefore(std::string_view a, std::string_view b);

// ---- state texts ----

// What loading `text` into an instance gives (the reader in plugin/StateText.cpp): the
// program the text names, then the values it holds over that program's. False for a text
// the reader refuses.
bool decodeStateText(std::string_view text, ParameterSet& values, int32_t& program);

// ---- the folder ----

// %APPDATA%\OrvaneAudio\Presets on Windows, Presets/ beside the session vault's folder
// elsewhere, created when missing; empty when there is no user data folder.
std::wstring userPresetFolder();
std::wstring userPresetPath(const std::wstring& folder, std::string_view name);

// ---- listing ----

enum class PresetFileState : int32_t {
    Readable,
    TooLarge,     // more than 4 KB
    NotStateText, // the state text reader refuses it
    CannotOpen,
};

struct UserPresetEntry {
    std::string name; // the file's name without ".ovtx"; always a good name
    PresetFileState state = PresetFileState::CannotOpen;
    ParameterSet values; // Readable only: what loading the preset gives
    int32_t program = 0; // Readable only: the factory program its text names

    bool readable() const { return state == PresetFileState::Readable; }
};

struct UserPresetList {
    std::vector<UserPresetEntry> entries; // sorted by name, at most 1,000
    int32_t filesFound = 0;               // preset files with a good name, before the limit
    bool scanCut = false;                 // the folder held more entries than one listing looks at
};

// Every NAME.ovtx in `folder` whose name is good, among the first 5,000 entries of the
// folder, sorted by name; the first 1,000 are read (each at most 4 KB) and kept. Files with
// a name the rule refuses are left out: they could never be loaded by name. Temporary files
// that a save cut short left behind (older than a minute) are removed.
UserPresetList listUserPresets(const std::wstring& folder);
// The entry of `name` (ignoring case), or null.
const UserPresetEntry* findUserPreset(const UserPresetList& list, std::string_view name);

// ---- saving, loading, removing ----

enum class PresetSaveOutcome : int32_t {
    Saved,
    Exists,      // a preset of that name is there and `replace` was not given: ask first
    BadName,     // the message says why
    BadText,     // not a state text, or larger than a preset file may be
    WriteFailed, // the old file, if any, is as it was
};
struct PresetSaveResult {
    PresetSaveOutcome outcome = PresetSaveOutcome::WriteFailed;
    std::string message; // upper case, for the editor's name field; "" when saved
};
// Writes `stateText` as NAME.ovtx through the vault's write-and-replace: a crash leaves
// the old file or none, never part of one. A preset whose name differs only in case is
// the same preset: with `replace` it is replaced under the new spelling.
PresetSaveResult saveUserPreset(const std::wstring& folder, std::string_view name,
                                const std::string& stateText, bool replace);

struct PresetLoadResult {
    bool loaded = false;
    PresetFileState state = PresetFileState::CannotOpen;
    std::string stateText; // loaded only: a text the state reader takes
    std::string message;   // otherwise: why not, upper case
};
// `state` tells what the file held; a refused name reads no file and leaves it CannotOpen.
PresetLoadResult loadUserPreset(const std::wstring& folder, std::string_view name);
// A preset file named by path (the tools' --preset-file), read with the same limits; a
// UTF-8 mark before the text is dropped.
PresetLoadResult loadUserPresetFile(const std::wstring& path);

// True when the preset (any spelling of its name) is gone afterwards.
bool removeUserPreset(const std::wstring& folder, std::string_view name);

// Platform layer of the preset folder (UserPresetsWin.cpp, UserPresetsPosix.cpp); the rest
// goes through the session vault's file layer (plugin/SessionVault.h).
namespace presetfs {
// The names of the regular files in `folder` that end with `suffix`, in no order, among the
// first `entryLimit` entries of the folder; `cut` tells whether entries were left unseen.
std::vector<std::string> filesEndingWith(const std::wstring& folder, std::string_view suffix,
                                         int32_t entryLimit, bool& cut);
// Whether two paths open one file, by its identity (volume and file ID, device and inode),
// never by the names' spelling. Unknown when either cannot be asked: then it is kept.
enum class Identity : int32_t { Same, Different, Unknown };
Identity sameFile(const std::wstring& a, const std::wstring& b);
// True when the file is gone afterwards (also when it never was there).
bool removeFile(const std::wstring& path);
// A path as the command line gives it (UTF-8 on Windows, bytes elsewhere).
std::wstring pathFromCommandLine(const std::string& path);
} // namespace presetfs
