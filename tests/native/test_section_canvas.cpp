// The sections drawn on a recording canvas: where each one reaches, and how its texts sit.
// A section that reaches past its area draws over a neighbour, and past a paint tile's area
// leaves pixels the next paint's copy of the tile does not cover.
#include "drawing/DrawingKit.h"
#include "editor/ChassisLayout.h"
#include "editor/ControlPanels.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSections.h"
#include "editor/KnobRenderer.h"
#include "editor/KnobTable.h"
#include "editor/PolygonWell.h"
#include "editor/PresetBrowser.h"
#include "plugin/ParameterModel.h"
#include "tests/common/RecordingCanvas.h"
#include "update/UpdatePanel.h"
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string text(const LayoutRect& r) {
    char s[96];
    std::snprintf(s, sizeof s, "{%.2f, %.2f, %.2f, %.2f}", r.x, r.y, r.w, r.h);
    return s;
}

bool inside(const LayoutRect& part, const LayoutRect& area) {
    constexpr float e = 0.01f;
    return part.x >= area.x - e && part.y >= area.y - e && part.x + part.w <= area.x + area.w + e &&
           part.y + part.h <= area.y + area.h + e;
}

// A text centred across its box is narrower than the box may be (a knob's label box is wider
// than its tile): its middle and its height must lie in the area. Any other reach whole.
bool reachesInside(const RecordedCall& call, const LayoutRect& area) {
    if (call.kind == RecordedCall::Kind::Text && call.inBox &&
        call.box.horizontal == TextAlign::Centre) {
        const LayoutRect middle = {call.reach.x + call.reach.w / 2, call.reach.y, 0, call.reach.h};
        return inside(middle, area);
    }
    return inside(call.reach, area);
}

ControlPanelState busyPanels() {
    ControlPanelState state;
    state.params = kDefaultParameters;
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = 1.0f; // every value arc at its longest
    state.dragKnob = 3;
    state.hover.knob = 12;
    state.entry.paramIndex = kKnobs[12].parameter; // the entry ring, without a popup
    return state;
}

} // namespace

TEST(SectionCanvas, EverySectionDrawsInsideItsArea) {
    KnobFaceCache faces;
    struct Case {
        std::string name;
        LayoutRect area;
        std::function<void(Canvas&)> draw;
        LayoutRect shade = {0, 0, 0, 0}; // a fill of exactly this rectangle may reach beyond
        float rim = 0;                   // how far an outline on the area's edge may straddle it
    };
    std::vector<Case> cases;
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const KnobLayout& knob = kKnobs[k];
        cases.push_back({"knob " + std::to_string(k), knobTileArea(knob.x, knob.y, knob.radius),
                         [&faces, &knob](Canvas& c) {
                             drawKnob(c, faces, knob.x, knob.y, knob.radius, 1.0f, knob.label,
                                      L"-100.0 dB", knob.bipolar(), true, true, true, knob.accent);
                         }});
    }
    HeaderState header;
    header.vaultAvailable = true; // RECOVER shown too
    header.bypass = true;
    cases.push_back({"top bar", panelRect(kPanelTopBar), [&](Canvas& c) {
                         drawWindowDots(c);
                         drawHeader(c, 80, 11);
                         drawTopBarButtons(c, header);
                     }});
    cases.push_back(
        {"well", panelRect(kPanelWell), [&](Canvas& c) { drawPolygonWellFixedParts(c); }});
    const ControlPanelState panels = busyPanels();
    cases.push_back({"chassis", panelRect(kPanelChassis),
                     [&](Canvas& c) { drawChassisPanel(c, faces, panels); }});
    cases.push_back(
        {"knob row", panelRect(kPanelKnobRow), [&](Canvas& c) { drawKnobRow(c, faces, panels); }});
    PresetBrowserState browser;
    for (int32_t i = 0; i < kNumPrograms; ++i)
        browser.list[i] = i;
    browser.count = kNumPrograms;
    browser.scroll = 3;
    browser.currentProgram = 5;
    browser.hover.browserRow = 4;
    browser.deleteShown = true;
    browser.nameMode = NameFieldMode::ConfirmReplace;
    std::swprintf(browser.nameText, kUserPresetNameTextSize, L"Glass Spiral Long Name");
    std::swprintf(browser.nameMessage, 64, L"REPLACE IT? ENTER / ESC");
    cases.push_back({"browser", panelRect(kPanelBrowser),
                     [&](Canvas& c) { drawPresetBrowser(c, browser); },
                     panelRect(kPanelBrowserShade), 0.7f});
    OrvaneUpdate::PanelTexts texts;
    texts.statusColour = 0xFF2DB987;
    cases.push_back({"update panel",
                     {0, 0, OrvaneUpdate::kPanelWidth, OrvaneUpdate::kPanelHeight},
                     [&](Canvas& c) {
                         OrvaneUpdate::drawUpdatePanel(c, {texts, -1, true, 0.5f});
                     }});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingCanvas c;
        k.draw(c);
        EXPECT_FALSE(c.calls.empty());
        const LayoutRect area = {k.area.x - k.rim, k.area.y - k.rim, k.area.w + 2 * k.rim,
                                 k.area.h + 2 * k.rim};
        for (const RecordedCall& call : c.calls) {
            const bool shade =
                call.kind == RecordedCall::Kind::Fill && text(call.reach) == text(k.shade);
            if (shade) continue;
            EXPECT_TRUE(reachesInside(call, area))
                << text(call.reach) << " outside " << text(k.area) << " "
                << std::string(call.text.begin(), call.text.end());
        }
    }
}

// A label longer than its button is cut with an ellipsis inside it, never spilled onto the
// next one: every button's text is one line in a box inside the button.
TEST(SectionCanvas, ButtonLabelsStayOnOneLineInsideTheirButtons) {
    struct Button {
        LayoutRect rect;
        const wchar_t* label;
    };
    std::vector<Button> buttons;
    for (const ChassisButton& b : kShapeModeButtons)
        buttons.push_back({b.rect, b.label});
    for (const ChassisButton& b : kOctaveButtons)
        buttons.push_back({b.rect, b.label});
    buttons.push_back({topBarButtonRect(kTopBarProgram), L"96  An Extremely Long Preset Name  v"});
    for (const Button& b : buttons) {
        for (bool active : {false, true}) {
            RecordingCanvas c;
            drawButton(c, b.rect.x, b.rect.y, b.rect.w, b.rect.h, b.label, active, false,
                       0xFFDA8E3A, 9.0f);
            int32_t texts = 0;
            for (const RecordedCall& call : c.calls) {
                if (call.kind != RecordedCall::Kind::Text) continue;
                ++texts;
                EXPECT_TRUE(call.inBox && call.box.oneLine) << text(b.rect);
                // Across the whole box; a pressed label sinks by a pixel, centred in height.
                const LayoutRect across = {call.reach.x, call.reach.y + call.reach.h / 2,
                                           call.reach.w, 0};
                EXPECT_TRUE(inside(across, b.rect)) << text(call.reach) << " " << text(b.rect);
            }
            EXPECT_EQ(texts, 1) << text(b.rect);
        }
    }
}
