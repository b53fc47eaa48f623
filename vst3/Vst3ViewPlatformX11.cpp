#include "vst3/Vst3View.h"
#include "vst3/Vst3ViewPlatform.h"

namespace vst3 {

const char* viewPlatformType() {
    return kPlatformTypeX11EmbedWindowId;
}

bool viewIdlesFromRunLoop() {
    return true; // the editor reads its X events itself, on the host's thread
}

} // namespace vst3
