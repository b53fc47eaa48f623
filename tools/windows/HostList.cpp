/*
 * Prints a text description of a loaded plug-in: identity, capabilities, parameters, programs and,
 * for one particular unique ID, the user presets on disk. Numbers come straight from the AEffect
 * fields, while names and display texts are asked for through plug-in calls. The helpers turn
 * codes, flag bits and table rows into printable text. Program names are fetched by index, so
 * listing them does not request a program change.
 */
#include "ProductIdentity.h"
#include "plugin/UserPresets.h"
#include "tools/common/UserPresetListing.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostPlugin.h"
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The position in this table is the category number the plug-in interface defines, so entries must
// not be reordered or left out.
const char* const kCategoryNames[] = {"unknown",     "effect",      "synth", "analysis",
                                      "mastering",   "spatializer", "room",  "surround",
                                      "restoration", "offline",     "shell", "generator"};

// Reads the code from the highest byte down: 0x41626364 becomes "Abcd". Bytes outside printable
// ASCII show as '?', which keeps control characters out of the output.
std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((uint32_t(code) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Each known flag is appended with a leading space and its bit removed from rest, so whatever
// remains is unknown and is shown in hex. Flags 0x411 give " HasEditor CanReplacing other:0x400",
// and no flags give an empty string.
std::string flagNames(int32_t flags) {
    struct Named {
        int32_t bit;
        const char* name;
    };
    const Named kFlags[] = {{effFlagsHasEditor, "HasEditor"},
                            {effFlagsCanReplacing, "CanReplacing"},
                            {effFlagsProgramChunks, "ProgramChunks"},
                            {effFlagsIsSynth, "IsSynth"},
                            {effFlagsNoSoundInStop, "NoSoundInStop"},
                            {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
    std::string text;
    int32_t rest = flags;
    for (const Named& f : kFlags) {
        if (flags & f.bit) text += std::string(" ") + f.name;
        rest &= ~f.bit;
    }
    if (rest) {
        char other[32];
        std::snprintf(other, sizeof other, " other:0x%X", unsigned(rest));
        text += other;
    }
    return text;
}

std::string programName(Plugin& plugin, int32_t index) {
    // Zeroed, so a plug-in that answers yes but writes nothing yields an empty name.
    char buffer[256] = {};
    if (plugin.call(effGetProgramNameIndexed, index, 0, buffer)) return buffer;
    return "";
}

// One table row, without the padding that an empty last column would leave.
void printRow(const char* format, const char* a, const char* b, const char* c, const char* d) {
    char line[512];
    // A row longer than the buffer is cut at 511 characters.
    std::snprintf(line, sizeof line, format, a, b, c, d);
    size_t n = std::strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        --n;
    // The precision limits the output to the n characters left after trimming.
    std::printf("%.*s\n", int(n), line);
}

} // namespace

// wmain calls this after preparePlugin, so the parameter displays and the current program are
// those in force then, not necessarily the defaults.
void listPlugin(Plugin& plugin, const std::wstring& path) {
    AEffect& e = *plugin.effect;
    const intptr_t category = plugin.call(effGetPlugCategory);
    std::printf("plug-in:     %s\n", utf8(path).c_str());
    std::printf("effect:      %s\n", plugin.text(effGetEffectName).c_str());
    std::printf("vendor:      %s\n", plugin.text(effGetVendorString).c_str());
    std::printf("product:     %s\n", plugin.text(effGetProductString).c_str());
    std::printf("unique ID:   '%s' (0x%08X)\n", fourCharText(e.uniqueID).c_str(),
                unsigned(e.uniqueID));
    std::printf("version:     %d (vendor version %lld)\n", e.version,
                (long long)plugin.call(effGetVendorVersion));
    // The number comes from the plug-in, so it is checked against the table size before it is used
    // as an index.
    std::printf("category:    %s\n", category >= 0 && category < intptr_t(std::size(kCategoryNames))
                                         ? kCategoryNames[category]
                                         : "?");
    std::printf("inputs:      %d\n", e.numInputs);
    std::printf("outputs:     %d\n", e.numOutputs);
    std::printf("flags:       0x%X%s\n", unsigned(e.flags), flagNames(e.flags).c_str());
    std::printf("latency:     %d samples\n", e.initialDelay);

    std::printf("\nparameters:  %d\n", e.numParams);
    printRow("  %5s  %-24s %-24s %s", "index", "name", "display", "label");
    for (int32_t i = 0; i < e.numParams; ++i) {
        const std::string index = std::to_string(i);
        // The strings returned by text() are temporaries that live until printRow returns, so
        // their c_str() pointers must not be kept any longer.
        printRow("  %5s  %-24s %-24s %s", index.c_str(), plugin.text(effGetParamName, i).c_str(),
                 plugin.text(effGetParamDisplay, i).c_str(),
                 plugin.text(effGetParamLabel, i).c_str());
    }

    const intptr_t current = plugin.call(effGetProgram);
    std::printf("\nprograms:    %d (current %lld: %s)\n", e.numPrograms, (long long)current,
                plugin.text(effGetProgramName).c_str());
    for (int32_t i = 0; i < e.numPrograms; ++i)
        std::printf("  %5d  %s\n", i, programName(plugin, i).c_str());
    // The user preset folder is this product's: another plug-in's listing has no use for it.
    if (e.uniqueID == kUniqueId) {
        const std::wstring folder = userPresetFolder();
        // Written with fputs because folder and preset names may contain percent signs, which
        // printf would take as formats.
        std::fputs(userPresetListing(utf8(folder), listUserPresets(folder)).c_str(), stdout);
    }
}
