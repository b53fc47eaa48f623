/*
 * Keeps named presets as files of one folder: it checks names, lists, saves, loads and removes. A
 * caller's name must pass checkPresetName before saving, loading or removing builds a path from
 * it, and file names found by a scan are filtered by the same rule. decodeStateText judges a text
 * both before it is written and after it is read, under one size limit. Names that differ only in
 * letter case count as one preset, so those three operations also look for other spellings on
 * disk. Nothing is remembered between calls: each listing or search scans the folder afresh.
 */
#include "plugin/UserPresets.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "plugin/PathBytes.h"
#include "plugin/SessionVault.h"
#include "plugin/StateText.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

#if defined(_WIN32)
constexpr wchar_t kSeparator = L'\\';
#else
constexpr wchar_t kSeparator = L'/';
#endif

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF"; // a text editor may put it before the text
// sizeof counts the terminating NUL, so ".ovtx" gives 6 - 1 = 5.
constexpr size_t kExtensionLength = sizeof kUserPresetExtension - 1;

constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Folds ASCII letters only and leaves other bytes alone, so name comparison and order do not
// depend on the process locale, as toupper would.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool nameCharacter(char c) {
    // strchr would also find a NUL: the terminator of its own list.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr(" -_.()&+#", c) != nullptr);
}

// Windows opens a device for its name before the first dot, spaces before that dot
// dropped: "con", "Nul.txt" and "COM1 .x" all name one.
bool deviceName(std::string_view name) {
    // Without a dot find gives npos and substr keeps the whole name, so a bare "con" is tested
    // too. "COM1 .x" becomes "COM1 " here and "COM1" after the loop. "COM10" passes, because
    // samePresetName wants equal lengths.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    for (const char* device : kDeviceNames)
        if (samePresetName(base, device)) return true;
    return false;
}

// The names of the preset files in `folder` with a good name, in the browser's order, among
// the folder's first entries.
std::vector<std::string> presetNames(const std::wstring& folder, bool& cut) {
    std::vector<std::string> names;
    cut = false;
    if (folder.empty()) return names;
    for (std::string& file :
         presetfs::filesEndingWith(folder, kUserPresetExtension, kUserPresetScanLimit, cut)) {
        // A file called just ".ovtx" has no name in front of the extension. From here on the cut
        // cannot go below one character: "Pad.ovtx" has 8, so 3 remain.
        if (file.size() <= kExtensionLength) continue;
        file.resize(file.size() - kExtensionLength);
        if (checkPresetName(file) == PresetNameVerdict::Good) names.push_back(std::move(file));
    }
    // The platform scan returns names in no order. Sorting here lets listUserPresets cut the list
    // by name and makes the choice among several spellings in loadUserPreset repeatable.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return presetNameBefore(a, b); });
    return names;
}

// For spelling searches, which have no use for the cut flag. The scan limit still holds: a
// spelling beyond it is not seen.
std::vector<std::string> presetNames(const std::wstring& folder) {
    bool cut = false;
    return presetNames(folder, cut);
}

// Other spellings of `name` already in the folder; the exact one is asked of the file
// system itself (on a volume that ignores letter case that finds every spelling).
bool presetExists(const std::wstring& folder, std::string_view name,
                  std::vector<std::string>& otherSpellings) {
    // Only spellings that differ from `name` are collected. On a volume that ignores case, with
    // "Pad" on disk and "PAD" asked for, "Pad" lands in this list although both names open one
    // file, so a caller must not take an entry for a second file.
    for (std::string& existing : presetNames(folder))
        if (samePresetName(existing, name) && existing != name)
            otherSpellings.push_back(std::move(existing));
    return vaultfs::fileSize(userPresetPath(folder, name)) >= 0 || !otherSpellings.empty();
}

// What a preset file's first bytes make of it; a readable file's `bytes` become its state
// text, without the mark a text editor may have put first.
PresetFileState classify(bool opened, std::string& bytes, ParameterSet& values, int32_t& program) {
    // The order matters: size is judged on the bytes as read, before the mark is dropped. A file
    // of 4,096 bytes that starts with the 3-byte mark passes and leaves 4,093 bytes for the
    // reader. `values` and `program` are set only for Readable.
    if (!opened) return PresetFileState::CannotOpen;
    if (bytes.size() > kUserPresetReadLimit) return PresetFileState::TooLarge;
    if (bytes.rfind(kUtf8Mark, 0) == 0) bytes.erase(0, sizeof kUtf8Mark - 1);
    return decodeStateText(bytes, values, program) ? PresetFileState::Readable
                                                   : PresetFileState::NotStateText;
}

// Two message texts below spell these limits out. Changing a limit stops the build here until its
// message is changed too.
static_assert(kUserPresetReadLimit == 4096, "the messages say 4 KB");
static_assert(kUserPresetNameMax == 23, "the messages say 23 characters");

const char* fileStateMessage(PresetFileState state) {
    // There is no default, so a compiler that checks switches over enums can point out a new state
    // without a message.
    switch (state) {
    case PresetFileState::Readable:
        return "";
    case PresetFileState::TooLarge:
        return "PRESET FILE LARGER THAN 4 KB";
    case PresetFileState::NotStateText:
        return "NOT A PRESET FILE";
    case PresetFileState::CannotOpen:
        break;
    }
    return "PRESET FILE CANNOT BE OPENED";
}

} // namespace

// ---- names ----

PresetNameVerdict checkPresetName(std::string_view name) {
    // The first broken rule decides the message, so the special cases come before the general
    // ones: a separator would also fail as a bad character, and ".." would also fail as an edge
    // dot. The empty check must stay ahead of front() and back(), which need at least one
    // character.
    if (name.empty()) return PresetNameVerdict::Empty;
    if (name.size() > size_t(kUserPresetNameMax)) return PresetNameVerdict::TooLong;
    if (name.find_first_of("/\\:") != name.npos) return PresetNameVerdict::PathSeparator;
    for (char c : name)
        if (!nameCharacter(c)) return PresetNameVerdict::BadCharacter;
    if (name.find_first_not_of('.') == name.npos) return PresetNameVerdict::OnlyDots;
    const char first = name.front(), last = name.back();
    if (first == ' ' || first == '.' || last == ' ' || last == '.')
        return PresetNameVerdict::EdgeSpaceOrDot;
    if (deviceName(name)) return PresetNameVerdict::DeviceName;
    return PresetNameVerdict::Good;
}

const char* presetNameMessage(PresetNameVerdict verdict) {
    switch (verdict) {
    case PresetNameVerdict::Good:
        return "";
    case PresetNameVerdict::Empty:
        return "TYPE A NAME";
    case PresetNameVerdict::TooLong:
        return "23 CHARACTERS AT MOST";
    case PresetNameVerdict::PathSeparator:
        return "NO / \\ OR : IN A NAME";
    case PresetNameVerdict::BadCharacter:
        return "LETTERS, DIGITS, SPACE AND -_.()&+# ONLY";
    case PresetNameVerdict::OnlyDots:
        return "A NAME NEEDS MORE THAN DOTS";
    case PresetNameVerdict::EdgeSpaceOrDot:
        return "NO SPACE OR DOT AT THE START OR END";
    case PresetNameVerdict::DeviceName:
        break;
    }
    return "WINDOWS RESERVES THAT NAME";
}

bool samePresetName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Position by position is enough because the lengths are equal by now. Good names are ASCII,
    // where one byte is one character.
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool presetNameBefore(std::string_view a, std::string_view b) {
    // The first difference ignoring case decides; if one name is the start of the other, the
    // shorter goes first. Names equal but for case fall to the byte comparison, which puts "PAD"
    // before "Pad" since 'A' is less than 'a'. Two different names therefore never tie, as a
    // repeatable sort needs.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]);
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// ---- state texts ----

bool decodeStateText(std::string_view view, ParameterSet& values, int32_t& program) {
    if (view.size() > kUserPresetReadLimit) return false;
    // The instance's own reading: a preset reads exactly as a host's project does.
    const ParsedState state = parseStateText(view.data(), view.size());
    // The outputs are written only after the whole text was accepted, so a refused text leaves the
    // caller's values and program as they were.
    if (!state.ok()) return false;
    values = state.set;
    program = state.program;
    return true;
}

// ---- the folder ----

std::wstring userPresetFolder() {
    std::wstring folder = crashVaultFolder();
    // Swaps the last part of the vault's path for "Presets", keeping the separator: "/x/vault"
    // would give "/x/Presets". A path with no separator, the empty one included, yields an empty
    // folder, which listing, saving and removing test for.
    const size_t separator = folder.rfind(kSeparator);
    if (separator == std::wstring::npos) return std::wstring();
    folder.resize(separator + 1);
    folder += L"Presets";
    vaultfs::createFolder(folder);
    return folder;
}

// Joins without checking: the caller answers for a good name and a folder that is not empty.
std::wstring userPresetPath(const std::wstring& folder, std::string_view name) {
    return folder + kSeparator + widenBytes(name) + widenBytes(kUserPresetExtension);
}

// ---- listing ----

UserPresetList listUserPresets(const std::wstring& folder) {
    UserPresetList list;
    if (folder.empty()) return list;
    vaultfs::removeStaleTemporaries(folder, L"*" + widenBytes(kUserPresetExtension),
                                    kUserPresetScanLimit);
    std::vector<std::string> names = presetNames(folder, list.scanCut);
    // Counted before the cut, so the caller can tell that some are not shown: with 1,200 good
    // names filesFound is 1200 while entries holds the first 1,000.
    list.filesFound = int32_t(names.size());
    if (names.size() > size_t(kUserPresetListLimit)) names.resize(size_t(kUserPresetListLimit));
    list.entries.reserve(names.size());
    for (std::string& name : names) {
        UserPresetEntry entry;
        std::string bytes;
        const bool opened =
            vaultfs::readFileUpTo(userPresetPath(folder, name), kUserPresetReadLimit, bytes);
        entry.state = classify(opened, bytes, entry.values, entry.program);
        // The name is moved only now because the path above was built from it. An unreadable file
        // still gets its entry, with the state saying why.
        entry.name = std::move(name);
        list.entries.push_back(std::move(entry));
    }
    return list;
}

const UserPresetEntry* findUserPreset(const UserPresetList& list, std::string_view name) {
    for (const UserPresetEntry& entry : list.entries)
        if (samePresetName(entry.name, name)) return &entry;
    return nullptr;
}

// ---- saving, loading, removing ----

PresetSaveResult saveUserPreset(const std::wstring& folder, std::string_view name,
                                const std::string& stateText, bool replace) {
    const PresetNameVerdict verdict = checkPresetName(name);
    if (verdict != PresetNameVerdict::Good)
        return {PresetSaveOutcome::BadName, presetNameMessage(verdict)};
    // Decoded only to test the text; the results are dropped and `stateText` itself is written.
    ParameterSet values;
    int32_t program = 0;
    if (!decodeStateText(stateText, values, program))
        return {PresetSaveOutcome::BadText, "NOT A STATE TEXT"};
    if (folder.empty()) return {PresetSaveOutcome::WriteFailed, "NO PRESET FOLDER"};

    // Nothing on disk has been changed up to the question, so a caller can ask the user and call
    // again with `replace`.
    std::vector<std::string> spellings; // the same preset under other spellings
    if (presetExists(folder, name, spellings) && !replace)
        return {PresetSaveOutcome::Exists, "REPLACE " + std::string(name) + "?"};

    vaultfs::createFolder(folder);
    const std::wstring path = userPresetPath(folder, name);
    vaultfs::removeStaleTemporaries(path);
    // The new file must be in place before older spellings go: if the write fails, the return here
    // leaves them all untouched.
    if (!vaultfs::replaceFileAtomically(path, stateText))
        return {PresetSaveOutcome::WriteFailed, "PRESET FILE NOT WRITTEN"};

    // An old spelling goes only when it is really another file (where letter case makes
    // other files); where it does not, that name opens the file just written, and removing
    // it would lose the save. Only the file's identity tells which, never its name.
    for (const std::string& other : spellings) {
        const std::wstring otherPath = userPresetPath(folder, other);
        if (presetfs::sameFile(otherPath, path) == presetfs::Identity::Different)
            presetfs::removeFile(otherPath);
    }
    return {PresetSaveOutcome::Saved, ""};
}

PresetLoadResult loadUserPresetFile(const std::wstring& path) {
    PresetLoadResult result;
    std::string bytes;
    ParameterSet values;
    int32_t program = 0;
    // `bytes` is passed by reference and the read finishes before classify starts, so classify
    // sees the filled buffer. It also strips the mark there, so the text handed on below starts
    // with the state text.
    result.state =
        classify(vaultfs::readFileUpTo(path, kUserPresetReadLimit, bytes), bytes, values, program);
    result.loaded = result.state == PresetFileState::Readable;
    if (result.loaded)
        result.stateText = std::move(bytes);
    else
        result.message = fileStateMessage(result.state);
    return result;
}

PresetLoadResult loadUserPreset(const std::wstring& folder, std::string_view name) {
    const PresetNameVerdict verdict = checkPresetName(name);
    if (verdict != PresetNameVerdict::Good) {
        PresetLoadResult refused;
        refused.message = presetNameMessage(verdict);
        return refused;
    }
    // The exact spelling first; any other is the same preset.
    std::string spelling(name);
    // The folder is scanned only when the exact file is missing. If several spellings match, the
    // last in browser order wins: asking for "pad" with "PAD" and "Pad" present loads "Pad". With
    // no match the asked name stays and the read reports the failure.
    if (vaultfs::fileSize(userPresetPath(folder, spelling)) < 0)
        for (std::string& existing : presetNames(folder))
            if (samePresetName(existing, name)) spelling = std::move(existing);
    return loadUserPresetFile(userPresetPath(folder, spelling));
}

bool removeUserPreset(const std::wstring& folder, std::string_view name) {
    if (checkPresetName(name) != PresetNameVerdict::Good || folder.empty()) return false;
    std::vector<std::string> spellings;
    // Called for the spellings it collects; whether the preset exists does not matter, since
    // removing a missing file counts as success.
    presetExists(folder, name, spellings);
    bool gone = presetfs::removeFile(userPresetPath(folder, name));
    // removeFile stands left of && so that it runs for every spelling even after one failed. Where
    // case is ignored, the first removal took the file and the others find nothing, which still
    // counts as gone.
    for (const std::string& other : spellings)
        gone = presetfs::removeFile(userPresetPath(folder, other)) && gone;
    return gone;
}
