#pragma once
// What an instance tells its host. Each plug-in format implements it by translating
// into its host's own calls; the instance knows no format. Editor thread, the thread
// the user works on.
#include <cstdint>

class HostNotices {
  public:
    virtual ~HostNotices() = default;
    // A value the user changed in the editor (normalized), for automation to record.
    virtual void parameterEdited(int32_t index, float normalized) = 0;
    // The touch gesture around a user's edit, so that touch automation records a drag or
    // a typed value as one gesture.
    virtual void gestureBegan(int32_t index) = 0;
    virtual void gestureEnded(int32_t index) = 0;
    // The program or its names changed: the host reads names and values again.
    virtual void displayChanged() = 0;
    // The editor wants this size in device pixels; true when the host took it.
    virtual bool editorResized(int32_t width, int32_t height) = 0;
};

// A host that listens to nothing: offline renders and tests without a host.
class SilentHost final : public HostNotices {
  public:
    void parameterEdited(int32_t, float) override {}
    void gestureBegan(int32_t) override {}
    void gestureEnded(int32_t) override {}
    void displayChanged() override {}
    bool editorResized(int32_t, int32_t) override { return false; }
};
