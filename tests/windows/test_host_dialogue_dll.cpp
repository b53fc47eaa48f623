// The host dialogue through the built DLL: programs, names, chunks and MIDI, as a host
// sends them.
#include "TestPlugin.h"
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Owns one effect and closes it on destruction. The pointer is null when creation failed, so a
// test checks e before using the other methods, which dereference it. An Instance must not be
// copied, as both copies would close the same effect.
struct Instance {
    AEffect* e;
    Instance() : e(newPluginInstance()) {}
    ~Instance() {
        if (e) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    intptr_t call(int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    std::string text(int32_t op, int32_t index = 0) {
        char buffer[256];
        // Zeroing makes an opcode that writes nothing read as an empty string.
        std::memset(buffer, 0, sizeof buffer);
        call(op, index, 0, buffer);
        return buffer;
    }
    // Copies the bytes out of the plug-in's memory, so the text stays comparable after later calls
    // to the same instance.
    std::string chunk() {
        char* data = nullptr;
        const intptr_t size = call(effGetChunk, 0, 0, &data);
        return data ? std::string(data, size_t(size)) : std::string();
    }
    std::vector<float> values() {
        std::vector<float> v;
        for (int32_t i = 0; i < 18; ++i)
            v.push_back(e->getParameter(e, i));
        return v;
    }
};

// Builds the event list that effProcessEvents takes, with room for four messages where the SDK's
// own struct declares two. The list points into the midi array of the same object, so the object
// must stay where it is until the call returns, and must not be given more than four messages.
struct MidiList {
    VstMidiEvent midi[4] = {};
    struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[4];
    } list = {};
    MidiList(std::initializer_list<std::array<uint8_t, 3>> messages) {
        int32_t n = 0;
        for (const auto& m : messages) {
            midi[n].type = kVstMidiType;
            midi[n].byteSize = sizeof(VstMidiEvent);
            // The data bytes are stored as char, which is signed on this platform: status 0x90
            // becomes -112, and the receiver has to read it back as unsigned.
            for (int b = 0; b < 3; ++b)
                midi[n].midiData[b] = char(m[b]);
            list.events[n] = reinterpret_cast<VstEvent*>(&midi[n]);
            ++n;
        }
        list.numEvents = n;
    }
    void* ptr() { return &list; }
};

} // namespace

TEST(HostDialogueDll, ProgramsSelectAndNameThemselves) {
    Instance p;
    ASSERT_NE(p.e, nullptr);
    EXPECT_EQ(p.text(effGetProgramName), "Pentagon Glass Hall");
    p.call(effSetProgram, 0, 93);
    EXPECT_EQ(p.call(effGetProgram), 93);
    EXPECT_EQ(p.text(effGetProgramName), "Kaledioscope Matrix");
    p.call(effSetProgram, 0, 200); // clamped, not refused
    EXPECT_EQ(p.call(effGetProgram), 95);
    EXPECT_EQ(p.text(effGetProgramNameIndexed, 95), "Infinite Poly Morph");
    EXPECT_EQ(p.call(effGetProgramNameIndexed, 96, 0, nullptr), 0);
    // The new name belongs to the current state. Selecting program 11 below brings that program's
    // factory name back into view.
    p.call(effSetProgramName, 0, 0, const_cast<char*>("My Own Sound"));
    EXPECT_EQ(p.text(effGetProgramName), "My Own Sound");
    p.call(effSetProgram, 0, 11);
    EXPECT_EQ(p.text(effGetProgramName), "Prism Vault E-Minor");
    EXPECT_EQ(p.text(effGetParamDisplay, 7), "E3");
}

TEST(HostDialogueDll, ChunksRoundTripAndRefusedChunksChangeNothing) {
    Instance a, b;
    ASSERT_TRUE(a.e && b.e);
    a.call(effSetProgram, 0, 42);
    a.e->setParameter(a.e, 13, 0.37f);
    a.e->setParameter(a.e, 1, 0.9f);
    const std::string text = a.chunk();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("OVTX1:42:", 0), 0u);
    EXPECT_EQ(b.call(effSetChunk, 0, intptr_t(text.size()), const_cast<char*>(text.data())), 1);
    // Equal texts show that parsing and writing again adds no drift of its own.
    EXPECT_EQ(b.chunk(), text);
    EXPECT_EQ(b.call(effGetProgram), 42);

    const std::vector<float> before = b.values();
    // Wrong letter case, a leading space, a missing colon after the program number and another
    // format number. After each one the values and the chunk must be exactly what they were.
    const std::string refused[] = {"ovtx1:3:0.5", " OVTX1:3:", "OVTX1:3", "OVTX2:3:0.1"};
    for (const std::string& bad : refused) {
        EXPECT_EQ(b.call(effSetChunk, 0, intptr_t(bad.size()), const_cast<char*>(bad.data())), 0)
            << bad;
        EXPECT_EQ(b.values(), before) << bad;
        EXPECT_EQ(b.chunk(), text) << bad;
    }
    EXPECT_EQ(b.call(effSetChunk, 0, 5, nullptr), 0);
}

TEST(HostDialogueDll, NoteOnsTuneTheChamber) {
    Instance p;
    ASSERT_NE(p.e, nullptr);
    // Note-ons on two channels in one list: the channel does not matter and the last note wins, so
    // 60 (C4) and not 40 sets the tuning.
    MidiList two({{0x90, 40, 100}, {0x93, 60, 90}});
    EXPECT_EQ(p.call(effProcessEvents, 0, 0, two.ptr()), 1);
    EXPECT_EQ(p.text(effGetParamDisplay, 7), "C4");
    // A note-off, a note-on with velocity 0, which MIDI defines as a note-off, and a control
    // change. The list is still accepted with 1, but the tuning stays.
    MidiList ignored({{0x80, 70, 64}, {0x90, 72, 0}, {0xB0, 7, 100}});
    EXPECT_EQ(p.call(effProcessEvents, 0, 0, ignored.ptr()), 1);
    EXPECT_EQ(p.text(effGetParamDisplay, 7), "C4");
    MidiList high({{0x90, 100, 1}});
    p.call(effProcessEvents, 0, 0, high.ptr());
    EXPECT_FLOAT_EQ(p.e->getParameter(p.e, 7), 1.0f); // note 100 is held at 84
    EXPECT_EQ(p.call(effProcessEvents, 0, 0, nullptr), 0);
}

TEST(HostDialogueDll, StartUpClearsVaultTemporariesThatACrashLeftBehind) {
    wchar_t appData[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::wstring folder = std::wstring(appData, n) + L"\\OrvaneAudio\\CrashVault\\";
    // CreateDirectoryW makes one level at a time, so the parent comes first. The results are
    // ignored because an existing folder is reported as a failure too.
    CreateDirectoryW((std::wstring(appData, n) + L"\\OrvaneAudio").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring stale = folder + L"OrvaneVertexa_session.chnk.tmp.77.0";
    const std::wstring recent = folder + L"OrvaneVertexa_session.chnk.tmp.78.0";
    for (const std::wstring& path : {stale, recent}) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        if (path == stale) {
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            // A FILETIME counts units of 100 ns in two 32-bit halves. Joining them lets the
            // subtraction borrow across the halves; two minutes are 120 * 10000000 = 1200000000
            // units.
            ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
            t.QuadPart -= 120ull * 10000000ull; // two minutes ago
            const FILETIME old{t.LowPart, t.HighPart};
            SetFileTime(f, nullptr, nullptr, &old);
        }
        // The file was opened without sharing, so it has to be closed before the instance starts
        // or it could not be deleted.
        CloseHandle(f);
    }
    // Creating the instance is what triggers the clean-up. The aged file must go and the one just
    // written must stay, as it could belong to a save still in progress.
    Instance p;
    ASSERT_NE(p.e, nullptr);
    EXPECT_EQ(GetFileAttributesW(stale.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(recent.c_str()), INVALID_FILE_ATTRIBUTES);
}
