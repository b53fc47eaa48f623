/*
 * Turns the editor's state into what the top bar shows and maps points back to its dots and
 * buttons. headerStateOf copies the needed values out of the editor, and layoutTopBar builds the
 * button views from that copy alone, calling the label formatters for the program button. Layout
 * and hit tests read the same kTopBarButtons table and the same RECOVER condition, so a button is
 * drawn and clickable in the same place.
 */
#include "editor/HeaderLayout.h"
#include "ProductIdentity.h"
#include "editor/EditorState.h"
#include "plugin/FactoryPresets.h"
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// "v" and the product's version, from the one identity.
const wchar_t* versionLabel() {
    // Built on the first call and never changed afterwards, so the returned pointer stays valid
    // for later callers.
    static const std::wstring label = [] {
        std::wstring text = L"v";
        for (const char* c = kProductVersionText; *c; ++c)
            text += wchar_t(static_cast<unsigned char>(*c));
        return text;
    }();
    return label.c_str();
}
// The text goes in as an argument, not as the format, so a percent sign in it is copied literally.
// The capacity counts wide characters, not bytes.
void copyWide(wchar_t* out, size_t capacity, const wchar_t* text) {
    std::swprintf(out, capacity, L"%ls", text);
}
} // namespace

HeaderState headerStateOf(const EditorState& editor) {
    HeaderState s;
    s.currentProgram = editor.port.currentProgram();
    s.browserOpen = editor.browserOpen;
    s.slotBActive = editor.port.slotBActive();
    s.vaultAvailable = editor.port.vaultAvailable();
    s.bypass = editor.port.currentParameters().Bypass;
    s.updateAvailable = editor.port.updateAvailable();
    s.shielded = editor.port.faultLatched();
    s.hover = editor.hover;
    const std::string& user = editor.port.userPresetName();
    // The bound keeps one element for the terminator: with 24 elements at most 23 characters are
    // copied and a longer name is cut.
    size_t n = 0;
    for (; n < user.size() && n + 1 < sizeof s.userPresetName / sizeof s.userPresetName[0]; ++n)
        s.userPresetName[n] = wchar_t(static_cast<unsigned char>(user[n]));
    s.userPresetName[n] = L'\0';
    return s;
}

void formatProgramLabel(int32_t program, bool browserOpen, wchar_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    // An index out of range is clamped to the nearest program before the name lookup; the label
    // counts from one, so program 0 reads "01".
    if (program < 0) program = 0;
    if (program >= kNumPrograms) program = kNumPrograms - 1;
    // The preset names are plain ASCII: each byte widens to one UTF-16 unit.
    wchar_t name[48] = {};
    const char* narrow = factoryPresetName(program);
    size_t n = 0;
    for (; narrow[n] && n + 1 < sizeof name / sizeof name[0]; ++n)
        name[n] = wchar_t(static_cast<unsigned char>(narrow[n]));
    std::swprintf(out, capacity, L"%02d  %ls  %ls", program + 1, name, browserOpen ? L"^" : L"v");
}

void formatUserPresetLabel(const wchar_t* name, bool browserOpen, wchar_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    std::swprintf(out, capacity, L"USER  %ls  %ls", name, browserOpen ? L"^" : L"v");
}

void layoutTopBar(const HeaderState& state, TopBarButtonView out[kTopBarButtonCount]) {
    for (int32_t i = 0; i < kTopBarButtonCount; ++i) {
        TopBarButtonView& v = out[i];
        // Resetting the view first clears the label and active flag of an earlier layout, as only
        // some buttons set active below.
        v = TopBarButtonView();
        v.shown = i != kRecoverButton || state.vaultAvailable;
        v.x = kTopBarButtons[i].x;
        v.width = kTopBarButtons[i].width;
        v.fontPx = kTopBarButtons[i].fontPx;
        v.accent = kTopBarButtons[i].accent;
        v.hovered = state.hover.topBar == i;
    }
    copyWide(out[0].label, 64, L"<");
    if (state.userPresetName[0])
        formatUserPresetLabel(state.userPresetName, state.browserOpen, out[1].label, 64);
    else
        formatProgramLabel(state.currentProgram, state.browserOpen, out[1].label, 64);
    out[1].active = state.browserOpen;
    copyWide(out[2].label, 64, L">");
    copyWide(out[3].label, 64, state.slotBActive ? L"SLOT B" : L"SLOT A");
    out[3].active = state.slotBActive;
    copyWide(out[4].label, 64, L"A -> B");
    copyWide(out[5].label, 64, L"RECOVER");
    copyWide(out[6].label, 64, L"FEEDBACK");
    copyWide(out[7].label, 64, state.updateAvailable ? L"UPD!" : versionLabel());
    out[7].active = state.updateAvailable;
    // A latched instance passes audio through whatever Bypass says: the button says so.
    copyWide(out[8].label, 64, state.shielded ? L"SHIELDED" : state.bypass ? L"BYPASS" : L"ACTIVE");
    out[8].active = state.shielded || state.bypass;
}

// The enlarged hit boxes stay apart: dot 0 spans x 14 to 29 and dot 1 starts at 32, so the order
// of the search does not matter.
int32_t hitWindowDot(float x, float y) {
    for (int32_t i = 0; i < 3; ++i)
        if (rectContains(windowDotHitRect(i), x, y)) return i;
    return -1;
}

int32_t hitTopBarButton(float x, float y, bool vaultAvailable) {
    if (y < kTopBarButtonY || y > kTopBarButtonY + kTopBarButtonHeight) return -1;
    for (int32_t i = 0; i < kTopBarButtonCount; ++i) {
        // Without a vault, a point on RECOVER (x 788 to 864) falls through to -1.
        if (i == kRecoverButton && !vaultAvailable) continue;
        const TopBarButtonSpec& b = kTopBarButtons[i];
        if (x >= b.x && x <= b.x + b.width) return i;
    }
    return -1;
}
