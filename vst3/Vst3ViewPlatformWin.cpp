#include "vst3/Vst3View.h"
#include "vst3/Vst3ViewPlatform.h"

namespace vst3 {

const char* viewPlatformType() {
    return kPlatformTypeHwnd;
}

bool viewIdlesFromRunLoop() {
    return false; // Windows sends the editor's window its messages
}

} // namespace vst3
