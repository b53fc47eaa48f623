// The update panel drawn on the canvas, in its 500 x 326 logical units.
#include "drawing/DrawingKit.h"
#include "update/UpdatePanel.h"

namespace OrvaneUpdate {

namespace {

void fillBox(Canvas& c, float x, float y, float w, float h, Argb fill, Argb outline, float width) {
    fillRect(c, x, y, w, h, fill);
    c.strokeRect(x, y, w, h, solidPen(outline, width));
}

void drawPanelButton(Canvas& c, const PanelButton& button, const wchar_t* label, bool hovered) {
    const Argb fill =
        button.primary ? (hovered ? 0xFF163E34 : 0xFF102C24) : (hovered ? 0xFF1C2430 : 0xFF12171F);
    const Argb border =
        button.primary ? (hovered ? 0xFF44DCA0 : 0xFF2DB987) : (hovered ? 0xFF44C6F8 : 0xFF2A3444);
    const PanelRect& r = button.rect;
    fillBox(c, r.x, r.y, r.w, r.h, fill, border, 1.2f);
    drawTextCentred(c, label, {kUiFamily, 11.0f, true, 0xFFECF0F5}, r.x, r.y, r.w, r.h);
}

} // namespace

void drawUpdatePanel(Canvas& c, const PanelView& view) {
    const PanelTexts& t = view.texts;
    const TextBox leftMiddle{TextAlign::Near, TextAlign::Centre, true};
    const TextBox leftTop{TextAlign::Near, TextAlign::Near, false};

    fillRect(c, 0, 0, kPanelWidth, kPanelHeight, 0xFF080A0F);
    c.strokeRect(0.75f, 0.75f, 498.5f, 324.5f, solidPen(0xFF2A3444, 1.5f));
    fillRect(c, 1, 1, 498, 44, 0xFF10141B);
    drawLine(c, 1, 45, 499, 45, 0xFF202834, 1.0f);
    fillEllipse(c, 18, 17, 10, 10, t.statusColour);
    c.drawTextIn(L"ORVANE AUDIO SUITE // UPDATE CONTROL", {kUiFamily, 12.5f, true, 0xFFECF0F5}, 36,
                 10, 410, 26, leftMiddle);

    const PanelRect& close = kCloseBoxFace;
    fillRect(c, close.x, close.y, close.w, close.h,
             view.hover == kCloseBox ? 0xFF3C191E : 0xFF161B24);
    drawTextCentred(c, L"\u2715", {kUiFamily, 11.0f, true, 0xFFB0BCCA}, close.x, close.y, close.w,
                    close.h);

    c.drawTextIn(t.statusLine.c_str(), {kUiFamily, 15.0f, true, t.statusColour}, 20, 56, 460, 24,
                 leftMiddle);
    fillBox(c, 20, 88, 224, 48, 0xFF0D1118, 0xFF222B3A, 1.0f);
    fillBox(c, 256, 88, 224, 48, 0xFF0D1118, 0xFF222B3A, 1.0f);
    const TextStyle label{kUiFamily, 9.5f, true, 0xFF7E8A98};
    c.drawTextIn(L"INSTALLED BUILD", label, 30, 94, 200, 14, leftMiddle);
    c.drawTextIn(t.installedValue.c_str(), {kMonoFamily, 12.5f, true, 0xFFECF0F5}, 30, 110, 204, 20,
                 leftMiddle);
    c.drawTextIn(L"LIVE MANIFEST", label, 266, 94, 200, 14, leftMiddle);
    c.drawTextIn(t.liveValue.c_str(), {kMonoFamily, 12.5f, true, t.statusColour}, 266, 110, 204, 20,
                 leftMiddle);

    fillBox(c, 20, 148, 460, 108, 0xFF06080C, 0xFF222B3A, 1.0f);
    c.drawTextIn(t.notes.c_str(), {kUiFamily, 11.5f, false, 0xFFB0BCCA}, 30, 156, 440, 92, leftTop);

    if (view.fetching) {
        fillRect(c, 30, 226, 440, 12, 0xFF161B24);
        if (view.share > 0.0f) fillRect(c, 30, 226, 440.0f * view.share, 12, 0xFF2DB987);
    }
    const wchar_t* labels[3] = {t.firstButton.c_str(), L"RELEASE PORTAL", t.thirdButton.c_str()};
    for (int i = t.choices ? 0 : 2; i < 3; ++i)
        drawPanelButton(c, kPanelButtons[i], labels[i], view.hover == kPanelButtons[i].control);
}

} // namespace OrvaneUpdate
