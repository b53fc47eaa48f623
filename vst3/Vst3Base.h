#pragma once
// The VST3 binary interface, written from its public description: the reference-counted
// base every interface derives from, its result codes and its 16-byte identities.
//
// An interface is a class of pure virtual functions and nothing else, no destructor among
// them, no overloads: its object begins with one pointer to a table of the functions in
// declaration order, which is what the Itanium ABI (Linux and MinGW) and the Windows
// compilers both make of it. On x86-64 every system has a single calling convention. The
// structures use natural alignment, as the interface's own packing rules give on x86-64.
#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using String128 = char16[128]; // UTF-16, terminated
using FIDString = const char*;

// Result codes. Windows hosts read them as COM's HRESULTs; elsewhere they are small
// numbers, the "no interface" answer being -1.
#if defined(_WIN32)
constexpr tresult kNoInterface = tresult(0x80004002u);
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = tresult(0x80070057u);
constexpr tresult kNotImplemented = tresult(0x80004001u);
constexpr tresult kInternalError = tresult(0x80004005u);
constexpr tresult kNotInitialized = tresult(0x8000FFFFu);
constexpr tresult kOutOfMemory = tresult(0x8007000Eu);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// A 16-byte identity of an interface or a class.
struct Tuid {
    char bytes[16];
};
using TUID = char[16];

// An identity from its four 32-bit words as they are written down. Windows lays the first
// eight bytes out as a GUID's little-endian fields (the first word, then the two halves of
// the second swapped to match); elsewhere all four words are stored most significant byte
// first.
constexpr Tuid makeTuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tuid t{};
    const auto byte = [](uint32_t word, int shift) { return char((word >> shift) & 0xFF); };
#if defined(_WIN32)
    const char head[8] = {byte(a, 0),  byte(a, 8),  byte(a, 16), byte(a, 24),
                          byte(b, 16), byte(b, 24), byte(b, 0),  byte(b, 8)};
#else
    const char head[8] = {byte(a, 24), byte(a, 16), byte(a, 8), byte(a, 0),
                          byte(b, 24), byte(b, 16), byte(b, 8), byte(b, 0)};
#endif
    for (int i = 0; i < 8; ++i)
        t.bytes[i] = head[i];
    for (int i = 0; i < 4; ++i) {
        t.bytes[8 + i] = byte(c, 24 - 8 * i);
        t.bytes[12 + i] = byte(d, 24 - 8 * i);
    }
    return t;
}

inline bool sameTuid(const char* a, const Tuid& b) {
    return a && std::memcmp(a, b.bytes, sizeof b.bytes) == 0;
}

// ---- the base interfaces ----

class FUnknown {
  public:
    virtual tresult queryInterface(const TUID iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};
inline constexpr Tuid kFUnknownIid = makeTuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

// The first interface of components and controllers: the host's context comes in once.
class IPluginBase : public FUnknown {
  public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};
inline constexpr Tuid kPluginBaseIid = makeTuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// The host's own description of itself, handed to initialize as the context.
class IHostApplication : public FUnknown {
  public:
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** object) = 0;
};
inline constexpr Tuid kHostApplicationIid =
    makeTuid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

} // namespace vst3
