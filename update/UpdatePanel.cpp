/*
 * Turns panel state into numbers and words without touching a window. The window code takes one
 * scale from panelScaleFor, sizes itself with panelPixels and hands the same scale to
 * panelHitTest, whose answer panelResultFor turns into a result code. The text functions build a
 * fresh PanelTexts from a snapshot on each call and keep nothing in between, so the caller must
 * pass a snapshot that no other thread is writing.
 */
#include "update/UpdatePanel.h"
#include <algorithm>
#include <cmath>

namespace OrvaneUpdate {

namespace {

constexpr uint32_t kColourAvailable = 0xFFEAB308;
constexpr uint32_t kColourCurrent = 0xFF2DB987;
constexpr uint32_t kColourFailed = 0xFFC64C42;

bool inside(const PanelRect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

std::wstring widened(const std::string& text) {
    std::wstring wide;
    // The cast stops sign extension: byte 0xE9 becomes U+00E9, where a signed char would give
    // 0xFFE9.
    for (char c : text)
        wide.push_back(wchar_t(static_cast<unsigned char>(c)));
    return wide;
}

} // namespace

int32_t panelHitTest(float scale, uint32_t mouseX, uint32_t mouseY) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0f)) return kNoControl;
    // Truncating keeps the last partial unit inside an edge: at scale 1.5, pixel 349 gives 232.67,
    // then 232, still on the first button (20 + 212).
    const float x = std::trunc(float(mouseX & 0xFFFF) / scale);
    const float y = std::trunc(float(mouseY & 0xFFFF) / scale);
    if (inside(kCloseBoxHit, x, y)) return kCloseBox;
    for (const PanelButton& button : kPanelButtons)
        if (inside(button.rect, x, y)) return button.control;
    return kNoControl;
}

int32_t panelResultFor(int32_t control) {
    switch (control) {
    case kFirstButton:
        return kPanelUpdate;
    case kSecondButton:
        return kPanelPortal;
    case kThirdButton:
    case kCloseBox:
        return kPanelClose;
    default:
        return 0;
    }
}

float panelScaleFor(int32_t workWidth, int32_t workHeight, int32_t dpi) {
    // The floors keep a tiny or empty work area from shrinking the panel. Example: 1920 x 1040 at
    // 96 DPI gives a fit of 2.87, clamped to 2.25; d is 1.0, raised to 1.15 on this wide monitor,
    // and the smaller value, 1.15, wins.
    const float w = float(std::max(workWidth, 640));
    const float h = float(std::max(workHeight, 480));
    const float fit =
        std::clamp(std::min(w * 0.94f / kPanelWidth, h * 0.9f / kPanelHeight), 0.65f, 2.25f);
    float d = float(dpi) / 96.0f;
    if (w >= 1600.0f && d < 1.15f) d = 1.15f;
    // Snaps to steps of 0.05: 100 DPI is 1.042, times 20 rounds to 21, giving 1.05.
    d = float(std::lround(d * 20.0f)) * 0.05f;
    if (d < 1.0f) d = 1.0f;
    return std::clamp(std::min(fit, d), 0.65f, 2.25f);
}

int32_t panelPixels(float scale, float logical) {
    return int32_t(scale * logical + 0.5f);
}

namespace {

constexpr uint32_t kColourWorking = 0xFF44C6F8;

PanelTexts workingTexts(const UpdatePanelSnapshot& s, const wchar_t* line, std::wstring notes) {
    PanelTexts texts;
    texts.statusColour = kColourWorking;
    texts.statusLine = widened(s.productName) + L"  \u2022  " + line;
    texts.installedValue =
        L"v" + widened(s.installedVersion) + L"  (" + std::to_wstring(s.installedBuild) + L")";
    texts.liveValue = L"\u2026";
    texts.notes = std::move(notes);
    // The first two buttons are neither drawn nor answered, so firstButton can stay empty.
    texts.choices = false;
    texts.thirdButton = L"CANCEL";
    return texts;
}

} // namespace

PanelTexts checkingTexts(const UpdatePanelSnapshot& s) {
    return workingTexts(s, L"Checking for updates...",
                        L"Reading the release manifest. Cancel or Escape stops the check.");
}

PanelTexts fetchingTexts(const UpdatePanelSnapshot& s, uint64_t received, uint64_t expected) {
    PanelTexts texts = workingTexts(
        s, L"Fetching the updater...",
        L"Looking for OrvaneUpdater.exe, downloading it and checking its signature.\n" +
            progressText(received, expected));
    // Replaces the ellipsis set by workingTexts once a published version is known.
    texts.liveValue = s.latestVersion.empty() ? L"\u2026"
                                              : L"v" + widened(s.latestVersion) + L"  (" +
                                                    std::to_wstring(s.latestBuild) + L")";
    return texts;
}

std::wstring progressText(uint64_t received, uint64_t expected) {
    // Rounds up, so a single byte already reads 1 KB and 1025 bytes read 2 KB.
    const auto kb = [](uint64_t bytes) { return std::to_wstring((bytes + 1023) / 1024) + L" KB"; };
    return expected ? kb(received) + L" of " + kb(expected) : kb(received);
}

float progressShare(uint64_t received, uint64_t expected) {
    if (!expected) return 0.0f;
    // The cap keeps the bar inside its track when more bytes arrive than were announced.
    return std::min(1.0f, float(double(received) / double(expected)));
}

PanelTexts panelTexts(const UpdatePanelSnapshot& s) {
    PanelTexts texts;
    const std::wstring product = widened(s.productName);
    const std::wstring installed =
        L"v" + widened(s.installedVersion) + L"  (" + std::to_wstring(s.installedBuild) + L")";
    texts.installedValue = installed;
    texts.notes = widened(s.releaseNotes);
    switch (s.status) {
    case UpdateAvailable:
        texts.statusColour = kColourAvailable;
        texts.statusLine = product + L"  \u2022  New Update Ready";
        texts.firstButton = L"SYNC & UPDATE ALL 15";
        if (texts.notes.empty())
            texts.notes = L"A newer release is published. SYNC & UPDATE ALL 15 starts "
                          L"OrvaneUpdater.exe to install it.";
        break;
    case CheckFailed:
        // A failed check must not look like success: its own colour and words, and no
        // published build (an earlier check's result would read as this one's).
        texts.statusColour = kColourFailed;
        texts.statusLine = product + L"  \u2022  Check Failed";
        texts.firstButton = L"VERIFY ALL 15 PLUGINS";
        texts.liveValue = L"\u2014";
        texts.notes = L"The release manifest could not be read. Check the connection and try "
                      L"again.";
        // Leaves before the common ending, which would overwrite the dash with a build number.
        return texts;
    default:
        texts.statusColour = kColourCurrent;
        texts.statusLine = product + L"  \u2022  Up to Date";
        texts.firstButton = L"VERIFY ALL 15 PLUGINS";
        if (texts.notes.empty())
            texts.notes = L"Your installed binary matches the latest release manifest. Launch "
                          L"OrvaneUpdater.exe anytime to verify and synchronize all 15 Orvane "
                          L"Audio Suite plugins.";
        break;
    }
    // Version and build fall back separately: a published version 2.1 with build 0 over installed
    // build 40 shows "v2.1  (40)".
    const std::string& version = s.latestVersion.empty() ? s.installedVersion : s.latestVersion;
    const uint64_t build = s.latestBuild ? uint64_t(s.latestBuild) : uint64_t(s.installedBuild);
    texts.liveValue = L"v" + widened(version) + L"  (" + std::to_wstring(build) + L")";
    return texts;
}

} // namespace OrvaneUpdate
