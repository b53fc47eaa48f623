// Builds without the Linux editor announce no view: createView answers null, and no size
// is ever asked for.
#include "vst3/Vst3Effect.h"

namespace vst3 {

IPlugView* createEditorView(Effect&) {
    return nullptr;
}

bool Effect::Notices::editorResized(int32_t, int32_t) {
    return false;
}

} // namespace vst3
