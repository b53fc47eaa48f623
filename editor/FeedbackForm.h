#pragma once
#include "editor/EditorGeometry.h"
#include "editor/EditorLayout.h"
#include "editor/EditorState.h"
#include <cstdint>
#include <string>

struct EditorState;

// The feedback form over the editor: four category buttons, a message field that takes
// typed text, "COPY REPORT" (the report goes to the clipboard; nothing is sent anywhere)
// and "CLOSE". While it is open it takes every press, key and character of the editor.
// Its one layout table serves drawing and hit testing.

struct FeedbackFormLayout {
    LayoutRect panel;
    LayoutRect categories[4];
    LayoutRect message;
    LayoutRect copyReport;
    LayoutRect close;
};

inline constexpr FeedbackFormLayout kFeedbackForm = {
    panelRect(kPanelFeedback),
    {{344, 150, 132, 28}, {482, 150, 132, 28}, {620, 150, 132, 28}, {758, 150, 138, 28}},
    {344, 212, 552, 236},
    {344, 474, 150, 32},
    {776, 474, 120, 32},
};

// The message keeps to what its field shows; the buffer holds more.
constexpr int32_t kFeedbackMessageLimit = 720;

enum FeedbackTarget : int32_t {
    kFeedbackNone = -1,
    kFeedbackCategory0 = 0, // ..3: the four categories
    kFeedbackMessageField = 4,
    kFeedbackCopyReport = 5,
    kFeedbackClose = 6,
};

// What a press at a logical point hits (edges included), in drawing order from the top.
int32_t feedbackFormHit(float x, float y);

enum FeedbackPress : int32_t {
    kFeedbackPressNothing = 0,
    kFeedbackPressChanged = 1, // a category was chosen
    kFeedbackPressCopy = 2,    // the caller puts feedbackReportText on the clipboard
    kFeedbackPressClosed = 3,
};
int32_t feedbackFormPress(EditorState& editor, float x, float y);

void openFeedbackForm(EditorState& editor);
void closeFeedbackForm(EditorState& editor);
// A typed character: printable ASCII is appended up to the limit, 8 removes the last
// character, 13 starts a new line. True when the message changed.
bool feedbackFormChar(EditorState& editor, int32_t character);

// {"plugin":"OrvaneVertexa","version":"1.1.1","sr":48000,"preset":"..."} without spaces.
std::string feedbackReportHeader(const EditorState& editor);
// The header, then the category and the message, one per line.
std::string feedbackReportText(const EditorState& editor);
