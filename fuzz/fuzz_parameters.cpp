// setParameter with any index and any float bit pattern, between short blocks: the host
// reads back the clamped value, never anything outside 0..1, and the audio stays finite
// and within +-2.
#include "FuzzHost.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    AEffect* effect = openInstance();
    while (!in.exhausted()) {
        if (in.byte() < 200) {
            setParameterStep(in, effect);
        } else {
            processStep(in, effect);
        }
        checkInstance(effect);
        char display[256];
        std::memset(display, 0x5A, sizeof display);
        effect->dispatcher(effect, effGetParamDisplay, in.byte() % kNumParameters, 0, display,
                           0.0f);
        fuzzCheck(std::memchr(display, 0, 24) != nullptr, "display text longer than 23");
    }
    destroyInstance(effect);
    return 0;
}
