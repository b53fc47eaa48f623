/*
 * Plays the host for one plug-in instance: it creates the instance with a callback, decodes
 * parameter changes and audio blocks from the fuzzer's bytes, and aborts through fuzzCheck when a
 * result breaks a rule. A target opens an instance, runs steps on it with checkInstance after
 * them, and ends it with either closeInstance or destroyInstance. The order in which the helpers
 * read the stream fixes what an input means, so an added or moved read changes how saved inputs
 * decode.
 */
#include "FuzzHost.h"
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The largest block a step asks for; the other choices in fuzzedFrameCount stop at 256 frames.
constexpr int32_t kMaxFrames = 1024;

// Answers 0 to every request. A NaN automation value fails the check too, since both comparisons
// are then false.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float opt) {
    if (opcode == audioMasterAutomate)
        fuzzCheck(opt >= 0.0f && opt <= 1.0f, "automation value outside 0..1");
    return 0;
}

// Indices mostly valid, with the edges and any 32-bit value now and then.
int32_t fuzzedParameterIndex(FuzzInput& in) {
    const uint8_t choice = in.byte();
    // The modulus is one more than the count, so the first index past the end comes up as well.
    if (choice < 232) return choice % (kNumParameters + 1);
    // Gives -1 to -4: 232 leaves no remainder and gives -1, 235 gives -4.
    if (choice < 244) return -1 - choice % 4;
    return int32_t(in.u32());
}

float fuzzedParameterValue(FuzzInput& in) {
    // 1.4e-45f is the smallest positive denormal and 1.0000001f the next float above 1, which the
    // clamp must still bring back to 1.
    static const float kEdges[] = {0.0f,      1.0f,     0.5f,       -0.0f,  NAN,   INFINITY,
                                   -INFINITY, 1.4e-45f, 2.0f,       -1.0f,  1e30f, 0.4999999f,
                                   0.1666f,   0.17f,    1.0000001f, -1e-30f};
    switch (in.byte() & 3) {
    case 0:
        return float(in.byte()) / 255.0f;
    case 1:
        return in.floatBits();
    case 2:
        return kEdges[in.byte() % (sizeof kEdges / sizeof kEdges[0])];
    default:
        return float(in.u16()) / 65535.0f;
    }
}

int32_t fuzzedFrameCount(FuzzInput& in) {
    // For zero and negative counts processStep allocates empty buffers but passes the count on as
    // it is.
    static const int32_t kOdd[] = {0, -1, INT_MIN, 1, kMaxFrames};
    switch (in.byte() & 3) {
    case 0:
        return in.byte() % 65;
    case 1:
        return in.u16() % 257;
    case 2:
        return 1 + in.byte() % 16;
    default:
        return kOdd[in.byte() % 5];
    }
}

void fillSamples(FuzzInput& in, std::vector<float>& samples) {
    // Kinds 3 and 4 are both noise; 4 takes its level from any bit pattern, so it can be huge,
    // infinite or NaN.
    const uint8_t kind = in.byte() % 5;
    const float level = kind == 4 ? in.floatBits() : float(in.byte()) / 64.0f;
    uint32_t noise = in.u32() | 1u;
    for (size_t i = 0; i < samples.size(); ++i) {
        switch (kind) {
        case 0:
            samples[i] = 0.0f;
            break;
        case 1:
            samples[i] = in.floatBits(); // any bit pattern, zeros once the stream ends
            break;
        case 2:
            samples[i] = level * std::sin(0.05f * float(i));
            break;
        default:
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits map to -1 up to just under 1: 0 gives -1 and 8388608 gives 0, before
            // the level scales them.
            samples[i] = level * (float(noise >> 8) / 8388608.0f - 1.0f);
            break;
        }
    }
}

// How processStep hands over the channel pointers. kLayoutCount must stay last, because it is the
// modulus that picks a layout.
enum BufferLayout : uint8_t {
    kSeparate,
    kInPlace,
    kNoInputs,
    kNoRightInput,
    kNoRightOutput,
    kNoOutputs,
    kLayoutCount
};

} // namespace

void fuzzCheck(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

PluginInstance& fuzzedInstance(AEffect* effect) {
    return *instanceOf(effect);
}

AEffect* openInstance() {
    AEffect* effect = createVst2Plugin(hostCallback);
    fuzzCheck(effect && effect->magic == kEffectMagic && effect->object, "no host record");
    return effect;
}

void closeInstance(AEffect* effect) {
    fuzzCheck(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f) == 1, "effClose answer");
    fuzzCheck(effect->object == nullptr, "closed record still points at its instance");
    fuzzCheck(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f) == 0,
              "closed record still dispatches");
    fuzzCheck(effect->getParameter(effect, 0) == 0.0f, "closed record still reads parameters");
    effect->setParameter(effect, 0, 0.5f);
    float sample = 0.25f;
    // All four channel pointers name the same float, so writing any other value to either output
    // shows in the check.
    float* channels[2] = {&sample, &sample};
    effect->processReplacing(effect, channels, channels, 1);
    fuzzCheck(sample == 0.25f, "closed record still processes");
}

void destroyInstance(AEffect* effect) {
    // Both pointers are taken from the record before anything is deleted, because the record goes
    // away with them.
    Vst2Plugin* shell = vst2PluginOf(effect);
    PluginInstance* instance = instanceOf(effect);
    instance->teardown();
    delete instance;
    delete shell;
}

float storedParameterValue(float value) {
    // Infinity is stored as 0, not clamped to 1; only finite values reach the clamp.
    if (!std::isfinite(value)) return 0.0f;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

void setParameterStep(FuzzInput& in, AEffect* effect) {
    const int32_t index = fuzzedParameterIndex(in);
    const float value = fuzzedParameterValue(in);
    effect->setParameter(effect, index, value);
    // An index outside the table has no value to read back; the call just has to return.
    if (index >= 0 && index < kNumParameters)
        fuzzCheck(effect->getParameter(effect, index) == storedParameterValue(value),
                  "getParameter differs from the clamped value just set");
}

void processStep(FuzzInput& in, AEffect* effect) {
    const int32_t frames = fuzzedFrameCount(in);
    const uint8_t layout = in.byte() % kLayoutCount;
    const size_t n = frames > 0 ? size_t(frames) : 0;
    // Exactly sized, so that any access past the block is caught.
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    fillSamples(in, inL);
    fillSamples(in, inR);
    if (layout == kInPlace) {
        // In place the outputs double as inputs, so they must hold the samples before the call.
        outL = inL;
        outR = inR;
    }
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    float** inputList = inputs;
    float** outputList = outputs;
    switch (layout) {
    case kInPlace:
        inputList = outputs;
        break;
    case kNoInputs:
        inputList = nullptr;
        break;
    case kNoRightInput:
        inputs[1] = nullptr;
        break;
    case kNoRightOutput:
        outputs[1] = nullptr;
        break;
    case kNoOutputs:
        outputList = nullptr;
        break;
    default:
        break;
    }
    effect->processReplacing(effect, inputList, outputList, frames);
    fuzzCheck(!fuzzedInstance(effect).faultLatch.load(), "processing latched the instance");
    // Without outputs there is nothing to read; the latch check above still applies.
    if (!outputList) return;
    for (size_t i = 0; i < n; ++i) {
        fuzzCheck(std::isfinite(outL[i]) && std::fabs(outL[i]) <= 2.0f, "left output out of range");
        // With a null right output, outR was never handed over.
        if (outputs[1])
            fuzzCheck(std::isfinite(outR[i]) && std::fabs(outR[i]) <= 2.0f,
                      "right output out of range");
    }
}

void checkInstance(AEffect* effect) {
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const float value = effect->getParameter(effect, i);
        fuzzCheck(value >= 0.0f && value <= 1.0f, "getParameter outside 0..1");
    }
    fuzzCheck(effect->getParameter(effect, -1) == 0.0f, "getParameter(-1) is not 0");
    fuzzCheck(effect->getParameter(effect, kNumParameters) == 0.0f, "getParameter(18) is not 0");
    fuzzCheck(!fuzzedInstance(effect).faultLatch.load(), "a call latched the instance");
}

// Instances probe the per-user vault folder: keep runs away from the user's own files.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) {
        // mkdtemp writes the chosen name into this array, so it must be writable. An APPDATA that
        // is already set and not empty is kept.
        static char folder[] = "/tmp/orvane-fuzz-XXXXXX";
        if (mkdtemp(folder)) setenv("APPDATA", folder, 1);
    }
    return 0;
}
