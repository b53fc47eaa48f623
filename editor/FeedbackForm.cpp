/*
 * Keeps the feedback form's state in EditorState and turns it into report text. A press goes
 * through the hit test, then changes the state, and the returned code tells the caller what is
 * left to do, such as putting the report on the clipboard. Choosing a category or editing the
 * message withdraws the copied notice, since the copied report may no longer match.
 */
#include "editor/FeedbackForm.h"
#include "ProductIdentity.h"
#include "editor/EditorState.h"
#include "plugin/FactoryPresets.h"
#include <algorithm>
#include <cstdio>

namespace {

// JSON string contents: quotes, backslashes and control characters escaped.
void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

} // namespace

int32_t feedbackFormHit(float x, float y) {
    const FeedbackFormLayout& f = kFeedbackForm;
    for (int32_t i = 0; i < 4; ++i)
        if (rectContains(f.categories[i], x, y)) return kFeedbackCategory0 + i;
    if (rectContains(f.message, x, y)) return kFeedbackMessageField;
    if (rectContains(f.copyReport, x, y)) return kFeedbackCopyReport;
    if (rectContains(f.close, x, y)) return kFeedbackClose;
    return kFeedbackNone;
}

int32_t feedbackFormPress(EditorState& editor, float x, float y) {
    const int32_t hit = feedbackFormHit(x, y);
    if (hit >= kFeedbackCategory0 && hit < kFeedbackCategory0 + 4) {
        editor.feedbackCategory = hit - kFeedbackCategory0;
        editor.input.feedbackCopied = false;
        return kFeedbackPressChanged;
    }
    if (hit == kFeedbackCopyReport) {
        editor.input.feedbackCopied = true;
        return kFeedbackPressCopy;
    }
    if (hit == kFeedbackClose) {
        closeFeedbackForm(editor);
        return kFeedbackPressClosed;
    }
    return kFeedbackPressNothing;
}

// Category and message stay as they were; the copied notice alone starts afresh.
void openFeedbackForm(EditorState& editor) {
    editor.feedbackOpen = true;
    editor.input.feedbackCopied = false;
}

void closeFeedbackForm(EditorState& editor) {
    editor.feedbackOpen = false;
}

bool feedbackFormChar(EditorState& editor, int32_t c) {
    int32_t& length = editor.feedbackLength;
    if (c == 8) {
        if (length <= 0) return false;
        editor.feedbackMessage[--length] = '\0';
        editor.input.feedbackCopied = false;
        return true;
    }
    // Enter has to become a newline before the range test, which would refuse 13.
    if (c == 13) c = '\n';
    if (c != '\n' && (c < 32 || c > 126)) return false;
    // The last character accepted goes to index 719 and the terminator to 720, so the buffer needs
    // at least 721 places.
    if (length >= kFeedbackMessageLimit) return false;
    editor.feedbackMessage[length++] = char(c);
    editor.feedbackMessage[length] = '\0';
    editor.input.feedbackCopied = false;
    return true;
}

std::string feedbackReportHeader(const EditorState& editor) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.10g", editor.port.sampleRate());
    std::string out = "{\"plugin\":";
    appendJsonString(out, kProductName);
    out += ",\"version\":";
    appendJsonString(out, kProductVersionText);
    out += ",\"sr\":";
    out += rate;
    out += ",\"preset\":";
    appendJsonString(out, factoryPresetName(editor.port.currentProgram()));
    out += '}';
    return out;
}

std::string feedbackReportText(const EditorState& editor) {
    // A category outside 0 to 3 is reported as the first one, and the message length is held to 0
    // to 720 below. The message goes in unescaped: the header line alone is JSON.
    const int32_t category =
        editor.feedbackCategory >= 0 && editor.feedbackCategory < 4 ? editor.feedbackCategory : 0;
    std::string out = feedbackReportHeader(editor);
    out += '\n';
    out += editor.feedbackCategories[category];
    out += '\n';
    out.append(editor.feedbackMessage,
               size_t(std::max(0, std::min(editor.feedbackLength, kFeedbackMessageLimit))));
    return out;
}
