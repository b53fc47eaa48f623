/*
 * Paints the browser overlay from a PresetBrowserState, back to front: frame and header, name
 * field, category column, preset rows, then the note line. The drawing functions change no state;
 * selection, hover and scroll are read from the snapshot. User rows arrive as finished texts with
 * the scroll already applied, whereas factory rows are looked up and formatted here during the
 * paint.
 */
#include "drawing/DrawingKit.h"
#include "editor/BrowserLayout.h"
#include "editor/PresetBrowser.h"
#include "plugin/FactoryPresets.h"
#include <cwchar>

namespace {
constexpr Argb kAmber = 0xFFDA8E3A;
constexpr Argb kBright = 0xFFE8EBF0;
constexpr Argb kSecondary = 0xFF94989E;
constexpr Argb kRule = 0xB434363C;
constexpr Argb kSelectedFill = 0xFF26221C;
constexpr Argb kHoverFill = 0xFF1F2125;
constexpr Argb kHoverOutline = 0x914E5258;
constexpr TextBox kLeftMiddle = {TextAlign::Near, TextAlign::Centre, false};
constexpr TextBox kRightMiddle = {TextAlign::Far, TextAlign::Centre, false};

// Takes the horizontal extent from the column and the vertical extent from the row, so one column
// definition serves every row of a list.
void drawInColumn(GpGraphics* g, const wchar_t* text, const TextStyle& style,
                  const BrowserColumn& column, const LayoutRect& row, const TextBox& box) {
    drawTextIn(g, text, style, column.x, row.y, column.w, row.h, box);
}

void drawRowShape(GpGraphics* g, const LayoutRect& r, Argb fill, Argb outline) {
    OwnedBrush brush = makeSolidBrush(fill);
    OwnedPen pen = makePen(outline, 1.0f);
    drawRoundedRect(g, r.x, r.y, r.w, r.h, 4.0f, brush, pen);
}

// Later shapes cover earlier ones: the shade goes down first, then the panel body, the header over
// it, the rules, and finally the texts and buttons.
void drawFrame(GpGraphics* g, const PresetBrowserState& state) {
    const LayoutRect& shade = panelRect(kPanelBrowserShade);
    fillRect(g, shade.x, shade.y, shade.w, shade.h, 0xC3050607);

    const LayoutRect& p = kBrowserPanel;
    // Both gradient points share the same x, so the colour changes only from top to bottom.
    OwnedBrush body = makeLinearBrush(p.x, p.y, p.x, p.y + p.h, 0xFF18191C, 0xFF0E0F11);
    OwnedPen border = makePen(0xEBDA8E3A, 1.4f);
    drawRoundedRect(g, p.x, p.y, p.w, p.h, 7.0f, body, border);
    const LayoutRect& h = kBrowserHeader;
    OwnedBrush header = makeSolidBrush(0xFF1E1F23);
    drawRoundedRect(g, h.x, h.y, h.w, h.h, 6.0f, header, nullptr);

    drawLine(g, p.x, kBrowserHeaderRuleY, p.x + p.w, kBrowserHeaderRuleY, kRule, 1.0f);
    drawLine(g, kBrowserColumnRuleX, kBrowserHeaderRuleY, kBrowserColumnRuleX,
             kBrowserColumnRuleBottom, kRule, 1.0f);

    drawTextAt(g, L"POLYGON VAULT", {kUiFamily, 12.0f, true, kAmber}, kBrowserTitleX,
               kBrowserTitleY);
    // The count gives way to the name field: drawNameField returns at once in Closed mode, so one
    // of the two is drawn and not both.
    if (state.nameMode == NameFieldMode::Closed) {
        wchar_t count[kBrowserCountTextSize];
        if (state.userCategory)
            formatUserBrowserCount(state.userCount, count);
        else
            formatBrowserCount(state.count, count);
        drawTextAt(g, count, {kMonoFamily, 9.5f, false, 0xFF94989E}, kBrowserCountX,
                   kBrowserCountY);
    }
    const LayoutRect& c = kBrowserClose;
    drawButton(g, c.x, c.y, c.w, c.h, L"CLOSE", false, state.hover.browserClose, 0xFFC64C42, 8.8f);
    // Hover index 0 means SAVE and 1 means DELETE. SAVE is lit only while a name is being typed,
    // not while the replace question is pending.
    const LayoutRect& s = kBrowserSave;
    drawButton(g, s.x, s.y, s.w, s.h, L"SAVE", state.nameMode == NameFieldMode::Naming,
               state.hover.browserButton == 0, kAmber, 8.8f);
    if (state.deleteShown) {
        const LayoutRect& d = kBrowserDelete;
        drawButton(g, d.x, d.y, d.w, d.h, L"DELETE", state.nameMode == NameFieldMode::ConfirmDelete,
                   state.hover.browserButton == 1, 0xFFC64C42, 8.8f);
    }
}

// The one-line field: the name being typed with its cursor, or the preset a question is
// about, and the refusal or the question beside it.
void drawNameField(GpGraphics* g, const PresetBrowserState& state) {
    if (state.nameMode == NameFieldMode::Closed) return;
    const LayoutRect& f = kBrowserNameField;
    OwnedBrush fill = makeSolidBrush(0xFF0C0D0F);
    OwnedPen rim = makePen(0xFFEEAE5Cu, 1.2f);
    drawRoundedRect(g, f.x, f.y, f.w, f.h, 4.0f, fill, rim);
    // The naming form adds six characters of prefix, the cursor and the terminator, so a name of
    // up to 88 characters fits in 96.
    wchar_t line[96];
    if (state.nameMode == NameFieldMode::Naming)
        std::swprintf(line, 96, L"NAME: %ls_", state.nameText);
    else
        std::swprintf(line, 96, L"\u201C%ls\u201D", state.nameText);
    // The name ends at x + 260 and the message starts at x + 262, so the two never share space;
    // the message width of w - 270 leaves 8 units free at the right edge.
    drawTextIn(g, line, {kMonoFamily, 9.8f, true, 0xFFEEAE5Cu}, f.x + 10, f.y, 250, f.h,
               kLeftMiddle);
    drawTextIn(g, state.nameMessage, {kMonoFamily, 8.8f, false, kBright}, f.x + 262, f.y, f.w - 270,
               f.h, kLeftMiddle);
}

void drawCategories(GpGraphics* g, const PresetBrowserState& state) {
    for (int32_t r = 0; r < kBrowserCategoryRows; ++r) {
        // Row 0 is category -1, which stands for all presets, so each row shows the category one
        // below its own index.
        const int32_t category = r - 1;
        const LayoutRect row = browserCategoryRect(r);
        const bool selected = category == state.category;
        // Selection outranks hover, so the pointer does not change the look of the category
        // already open.
        const bool hovered = !selected && category == state.hover.browserCategory;
        if (category == kBrowserUserCategory) // the user's own presets, apart from the factory's
            drawLine(g, row.x + 6, row.y - 3, row.x + row.w - 6, row.y - 3, kRule, 1.0f);
        if (selected) {
            drawRowShape(g, row, kSelectedFill, 0xE6DA8E3A);
        } else if (hovered) {
            drawRowShape(g, row, kHoverFill, kHoverOutline);
        }
        wchar_t label[kBrowserCategoryTextSize];
        if (category == kBrowserUserCategory)
            formatUserPresetCategory(state.userCount, label);
        else
            formatBrowserCategory(category, label);
        const Argb colour = selected ? 0xFFEEAE5C : hovered ? kBright : 0xFFA2A6AE;
        drawInColumn(g, label, {kUiFamily, 9.4f, true, colour}, kBrowserCategoryLabel, row,
                     kLeftMiddle);
    }
}

// Picks one background by priority: loaded preset, hovered row, then stripe. `l` is the visible
// row, not the list index, so the stripes stay in place while the list scrolls under them.
void drawRowBackground(GpGraphics* g, const LayoutRect& row, int32_t l, bool current,
                       const PresetBrowserState& state) {
    if (current) {
        drawRowShape(g, row, kSelectedFill, 0xEBDA8E3A);
    } else if (l == state.hover.browserRow) {
        drawRowShape(g, row, kHoverFill, kHoverOutline);
    } else if (l % 2 == 1) {
        fillRect(g, row.x, row.y, row.w, row.h, 0x4B1C1E22); // zebra stripes
    }
}

// The user category's rows: name and the factory rows' summary columns; an unreadable
// preset is greyed and says why.
void drawUserList(GpGraphics* g, const PresetBrowserState& state) {
    const Argb greyed = 0xFF5C6066;
    // userVisible already stops at the end of the list, and userRows is filled from the scroll
    // position, so `l` indexes it directly and no scroll is added here.
    for (int32_t l = 0; l < state.userVisible; ++l) {
        const UserPresetRowTexts& r = state.userRows[l];
        const LayoutRect row = browserListRect(l);
        const bool current = l == state.userHighlighted;
        drawRowBackground(g, row, l, current, state);
        // Grey outranks the highlight, so an unreadable preset stays grey even when it is the
        // current one.
        const Argb name = r.greyed ? greyed : current ? kAmber : kBright;
        drawInColumn(g, L"U", {kMonoFamily, 8.8f, false, r.greyed ? greyed : kSecondary},
                     kBrowserNumberColumn, row, kLeftMiddle);
        drawInColumn(g, r.name, {kUiFamily, 10.4f, true, name}, kBrowserNameColumn, row,
                     kLeftMiddle);
        drawInColumn(g, r.details, {kMonoFamily, 8.8f, false, r.greyed ? greyed : kSecondary},
                     kBrowserDetailsColumn, row, kLeftMiddle);
        drawInColumn(g, r.amounts, {kMonoFamily, 8.8f, false, kAmber}, kBrowserAmountsColumn, row,
                     kRightMiddle);
    }
    // With no user presets the loop above has drawn nothing, so the hint can take the place of the
    // first row.
    if (state.userCount == 0)
        drawInColumn(g, L"NO USER PRESETS YET: SAVE KEEPS THE CURRENT SOUND UNDER A NAME",
                     {kMonoFamily, 9.0f, false, kSecondary}, kBrowserEmptyListNote,
                     browserListRect(0), kLeftMiddle);
}

void drawList(GpGraphics* g, const PresetBrowserState& state) {
    if (state.userCategory) {
        drawUserList(g, state);
        return;
    }
    const TextStyle number = {kMonoFamily, 8.8f, false, kSecondary};
    const TextStyle details = {kMonoFamily, 8.8f, false, kSecondary};
    const TextStyle amounts = {kMonoFamily, 8.8f, false, kAmber};
    for (int32_t l = 0; l < kBrowserVisibleRows; ++l) {
        // Rows past the end stay blank: with scroll 10 and 12 presets, rows 0 and 1 are drawn and
        // row 2 ends the loop.
        const int32_t k = state.scroll + l;
        if (k < 0 || k >= state.count) break;
        const int32_t preset = state.list[k];
        // The list entry is checked before it indexes kFactoryPresets, because the snapshot is a
        // plain struct that a caller can fill in by hand.
        if (preset < 0 || preset >= kNumPrograms) break;
        const FactoryPreset& entry = kFactoryPresets[preset];
        const LayoutRect row = browserListRect(l);
        const bool current = preset == state.currentProgram;
        drawRowBackground(g, row, l, current, state);

        // One buffer serves all four columns, so each text has to be drawn before the next one is
        // formatted over it.
        wchar_t text[kBrowserDetailTextSize];
        formatBrowserNumber(preset, text);
        drawInColumn(g, text, number, kBrowserNumberColumn, row, kLeftMiddle);
        widenText(entry.name, text, kBrowserDetailTextSize);
        drawInColumn(g, text, {kUiFamily, 10.4f, true, current ? kAmber : kBright},
                     kBrowserNameColumn, row, kLeftMiddle);
        formatBrowserDetails(entry, text);
        drawInColumn(g, text, details, kBrowserDetailsColumn, row, kLeftMiddle);
        formatBrowserAmounts(entry, text);
        drawInColumn(g, text, amounts, kBrowserAmountsColumn, row, kRightMiddle);
    }
}

void drawEngineersNote(GpGraphics* g, const PresetBrowserState& state) {
    const LayoutRect& p = kBrowserPanel;
    drawLine(g, p.x, kBrowserNoteRuleY, p.x + p.w, kBrowserNoteRuleY, kRule, 1.0f);
    wchar_t note[512];
    if (state.userCategory) {
        // The note is passed as an argument rather than as the format, so a percent sign in it is
        // printed as it stands.
        std::swprintf(note, 512, L"%ls", state.userNote);
    } else {
        // The result indexes kFactoryPresets without a further check, so browserNotePreset has to
        // return a valid preset even when the list is empty or no row is hovered.
        const int32_t m = browserNotePreset(state.list, state.count, state.scroll,
                                            state.hover.browserRow, state.currentProgram);
        formatBrowserNote(kFactoryPresets[m], note, 512);
    }
    const LayoutRect& r = kBrowserNote;
    drawTextIn(g, note, {kMonoFamily, 9.5f, false, kBright}, r.x, r.y, r.w, r.h, kLeftMiddle);
}
} // namespace

// The frame has to come first because its panel fill would cover everything drawn before it. A
// null graphics object draws nothing.
void drawPresetBrowser(GpGraphics* g, const PresetBrowserState& state) {
    if (!g) return;
    drawFrame(g, state);
    drawNameField(g, state);
    drawCategories(g, state);
    drawList(g, state);
    drawEngineersNote(g, state);
}

// Builds a new snapshot on every call, so nothing is cached between paints and an editor change
// shows at the next one.
void drawPresetBrowser(GpGraphics* g, const EditorState& editor) {
    drawPresetBrowser(g, presetBrowserStateOf(editor));
}
