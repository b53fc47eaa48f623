#pragma once
#include "editor/EditorGeometry.h"
#include "editor/EditorLayout.h"
#include "plugin/FactoryPresets.h"
#include <cstdint>

// The preset browser overlay ("POLYGON VAULT"): a category column of ten rows (all
// presets, the eight categories, then the user's own presets) and a list of ten visible
// rows over the filtered presets; its header holds SAVE and DELETE for user presets and,
// while one is being named, the name field. Drawing, hit testing and scrolling read these
// constants. Logical pixels; the panel is the layout table's, and the overlay takes all input below
// the top bar.

constexpr LayoutRect kBrowserPanel = panelRect(kPanelBrowser);
constexpr LayoutRect kBrowserHeader = {111, 63, 1018, 38};
constexpr LayoutRect kBrowserClose = {1054, 69, 64, 24};
constexpr LayoutRect kBrowserSave = {982, 69, 64, 24};
constexpr LayoutRect kBrowserDelete = {910, 69, 64, 24};
constexpr LayoutRect kBrowserNameField = {256, 68, 640, 26};
constexpr LayoutRect kBrowserNote = {128, 486, 984, 36};
// The rules: under the header, between the categories and the list, above the note.
constexpr float kBrowserHeaderRuleY = 101.0f;
constexpr float kBrowserColumnRuleX = 344.0f, kBrowserColumnRuleBottom = 482.0f;
constexpr float kBrowserNoteRuleY = 484.0f;
// The title and the preset count in the header, by their texts' top-left corners.
constexpr float kBrowserTitleX = 128.0f, kBrowserTitleY = 73.0f;
constexpr float kBrowserCountX = 260.0f, kBrowserCountY = 76.0f;

// A text column of the browser's rows: its left edge and width (the row gives the rest).
struct BrowserColumn {
    float x, w;
};
constexpr BrowserColumn kBrowserCategoryLabel = {130, 200};
constexpr BrowserColumn kBrowserNumberColumn = {366, 28};
constexpr BrowserColumn kBrowserNameColumn = {398, 260};
constexpr BrowserColumn kBrowserDetailsColumn = {666, 270};
constexpr BrowserColumn kBrowserAmountsColumn = {936, 170};
constexpr BrowserColumn kBrowserEmptyListNote = {366, 700};

// Row 0 is "ALL PRESETS", row r is category r - 1; each category holds the same share. The
// last row, category kBrowserUserCategory, lists the user presets.
constexpr int32_t kBrowserUserCategory = kNumPresetCategories;
constexpr int32_t kBrowserCategoryRows = kNumPresetCategories + 2;
constexpr int32_t kPresetsPerCategory = kNumPrograms / kNumPresetCategories;
constexpr float kBrowserCategoryX = 120.0f, kBrowserCategoryW = 214.0f;
constexpr float kBrowserCategoryTop = 106.0f, kBrowserCategoryPitch = 35.0f;
constexpr float kBrowserCategoryH = 30.0f;

constexpr int32_t kBrowserVisibleRows = 10;
constexpr float kBrowserListX = 356.0f, kBrowserListW = 762.0f;
constexpr float kBrowserListTop = 106.0f, kBrowserListPitch = 34.0f;
constexpr float kBrowserListH = 31.0f;

constexpr int32_t kBrowserScrollStep = 2; // rows per wheel notch

constexpr LayoutRect browserCategoryRect(int32_t row) { // row 0..9
    return {kBrowserCategoryX, kBrowserCategoryTop + kBrowserCategoryPitch * float(row),
            kBrowserCategoryW, kBrowserCategoryH};
}
constexpr LayoutRect browserListRect(int32_t row) { // visible row 0..9
    return {kBrowserListX, kBrowserListTop + kBrowserListPitch * float(row), kBrowserListW,
            kBrowserListH};
}

// Hit tests at a logical point. A category row answers -1 for "ALL PRESETS", 0..7 for a
// category, kBrowserUserCategory for the user presets and -2 for none; a list row answers its
// visible row 0..9 or -1 (an empty row beyond the list still answers its number; the caller checks
// it against the count).
bool hitBrowserClose(float x, float y);
// The header's SAVE (0) or DELETE (1, only while it is shown), or -1.
int32_t hitBrowserButton(float x, float y, bool deleteShown);
int32_t hitBrowserCategory(float x, float y);
int32_t hitBrowserRow(float x, float y);
// A press below the top bar outside the panel closes the browser.
bool browserPressClosesPanel(float x, float y);

// Scrolling: the first visible row stays within 0..max(count - 10, 0).
int32_t browserMaxScroll(int32_t count);
int32_t clampBrowserScroll(int32_t scroll, int32_t count);
int32_t browserScrollAfterWheel(int32_t scroll, int32_t count, bool up);

// The preset the engineer's note describes: the hovered row's preset when that row holds
// one, else the current program; always one of the programs.
int32_t browserNotePreset(const int32_t* list, int32_t count, int32_t scroll, int32_t hoverRow,
                          int32_t currentProgram);

// The browser's texts, formatted into the buffer sizes given.
constexpr int32_t kBrowserCountTextSize = 64;
constexpr int32_t kBrowserCategoryTextSize = 48;
constexpr int32_t kBrowserNumberTextSize = 12;
constexpr int32_t kBrowserDetailTextSize = 64;
constexpr int32_t kBrowserAmountTextSize = 32;
void formatBrowserCount(int32_t count, wchar_t* text);
void formatUserBrowserCount(int32_t count, wchar_t* text);   // "3 USER PRESETS · ..."
void formatBrowserCategory(int32_t category, wchar_t* text); // -1: "ALL PRESETS (96)"
void formatBrowserNumber(int32_t preset, wchar_t* text);     // "07" for index 6
void formatBrowserDetails(const FactoryPreset& preset, wchar_t* text);
void formatBrowserAmounts(const FactoryPreset& preset, wchar_t* text);
// "ENGINEER'S NOTE:  " and the description, widened, cut to fit `size` characters.
void formatBrowserNote(const FactoryPreset& preset, wchar_t* text, int32_t size);
// A narrow factory text widened character by character, cut to fit `size` characters.
void widenText(const char* source, wchar_t* text, int32_t size);
