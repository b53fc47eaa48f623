// The feedback form drawn over the editor on the canvas, from its layout table.
#include "drawing/DrawingKit.h"
#include "editor/EditorInput.h"
#include "editor/EditorState.h"
#include "editor/FeedbackForm.h"
#include <cwchar>

namespace {

constexpr Argb kAmber = 0xFFDA8E3Au;
constexpr Argb kNeutral = 0xFFD4D8DEu;
constexpr Argb kRed = 0xFFC64C42u;
constexpr Argb kText = 0xFFE8EBF0u;
constexpr Argb kQuiet = 0xFF94989Eu;

void drawFormButton(Canvas& c, const LayoutRect& r, const wchar_t* label, bool active, Argb accent,
                    float fontPx) {
    drawButton(c, r.x, r.y, r.w, r.h, label, active, false, accent, fontPx);
}

} // namespace

// Reads the state and changes nothing in it. Order is depth here: the shade goes first, then the
// panel, then what stands on it, so a step moved up would be painted over.
void drawFeedbackForm(Canvas& c, const EditorState& editor) {
    const EditorState& e = editor;
    const FeedbackFormLayout& f = kFeedbackForm;

    // The whole editor dims: while the form is open it takes every press and key.
    const LayoutRect& shade = panelRect(kPanelFeedbackShade);
    // The top byte is the alpha: 0xC3 is 195 of 255, so about a quarter of the editor still shows
    // through.
    fillRect(c, shade.x, shade.y, shade.w, shade.h, 0xC3050607u);
    const CanvasPaint panelFill = CanvasPaint::linear(
        f.panel.x, f.panel.y, f.panel.x, f.panel.y + f.panel.h, 0xFF18191Cu, 0xFF0E0F11u);
    const CanvasPen panelRim = solidPen(withAlpha(kAmber, 0xEB), 1.4f);
    drawRoundedRect(c, f.panel.x, f.panel.y, f.panel.w, f.panel.h, 7, &panelFill, &panelRim);

    c.drawText(L"FEEDBACK", {kUiFamily, 12.0f, true, kAmber}, f.panel.x + 24, f.panel.y + 16);
    c.drawText(L"NOTHING IS SENT \u00B7 COPY REPORT PUTS IT ON THE CLIPBOARD \u00B7 ESC TO CLOSE",
               {kMonoFamily, 9.0f, false, kQuiet}, f.panel.x + 120, f.panel.y + 19);

    for (int32_t i = 0; i < 4; ++i) {
        wchar_t label[32];
        std::swprintf(label, 32, L"%hs", e.feedbackCategories[i]);
        drawFormButton(c, f.categories[i], label, e.feedbackCategory == i, kAmber, 8.6f);
    }

    c.drawText(L"MESSAGE", {kUiFamily, 8.6f, true, 0xFF90949Au}, f.message.x, f.message.y - 18);
    const CanvasPaint fieldFill = CanvasPaint::solid(0xFF0B0C0Eu);
    const CanvasPen fieldRim = solidPen(0xAF34363Cu, 1.0f);
    drawRoundedRect(c, f.message.x, f.message.y, f.message.w, f.message.h, 4.5f, &fieldFill,
                    &fieldRim);
    // The message with a caret, wrapped inside the field.
    wchar_t text[kFeedbackMessageLimit + 2];
    // 720 characters, the caret and the terminator fill the 722 places exactly, and the loop's
    // second bound holds even if the stored length is larger.
    int32_t n = 0;
    // The cast to unsigned char keeps a high byte from turning into a negative or huge wide
    // character.
    for (int32_t i = 0; i < e.feedbackLength && i < kFeedbackMessageLimit; ++i)
        text[n++] = wchar_t(static_cast<unsigned char>(e.feedbackMessage[i]));
    // The caret can simply follow the text, because typing and deleting happen at the end of the
    // message alone.
    text[n++] = L'_';
    text[n] = 0;
    c.drawTextIn(text, {kMonoFamily, 10.0f, false, kText}, f.message.x + 10, f.message.y + 8,
                 f.message.w - 20, f.message.h - 16, {});

    wchar_t count[32];
    std::swprintf(count, 32, L"%d / %d", e.feedbackLength, kFeedbackMessageLimit);
    // Right-aligned just under the field: it spans 450 to 466 down the canvas, clear of the
    // buttons that start at 474.
    c.drawTextIn(count, {kMonoFamily, 8.8f, false, kQuiet}, f.message.x,
                 f.message.y + f.message.h + 2, f.message.w, 16,
                 {TextAlign::Far, TextAlign::Near, true});
    // The notice starts at 344 + 150 + 16 = 510 and ends at 770, six short of the CLOSE button.
    if (e.input.feedbackCopied)
        c.drawTextIn(L"REPORT COPIED TO THE CLIPBOARD", {kMonoFamily, 9.0f, true, 0xFF72A67Cu},
                     f.copyReport.x + f.copyReport.w + 16, f.copyReport.y, 260, f.copyReport.h,
                     {TextAlign::Near, TextAlign::Centre, true});

    drawFormButton(c, f.copyReport, L"COPY REPORT", false, kNeutral, 8.8f);
    drawFormButton(c, f.close, L"CLOSE", false, kRed, 8.8f);
}
