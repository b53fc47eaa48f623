// The plug-in view on a host's window: the same editor window the VST 2.4 build opens, its
// size as the editor reports it, a zoom change passed on to the host's frame, and the host's
// keys into the editor's key routing. Where the editor reads its window system's events
// itself (X11), they, its timer and its paint run from a timer of the host's run loop, as
// the host's idle call runs them in the VST 2.4 build. The host's user-interface thread.
#include "vst3/Vst3Effect.h"
#include "vst3/Vst3Guard.h"
#include "vst3/Vst3Keys.h"
#include "vst3/Vst3RunLoop.h"
#include "vst3/Vst3ViewPlatform.h"
#include <atomic>
#include <cstring>

namespace vst3 {

namespace {

constexpr TimerInterval kIdleIntervalMs = 16; // the editor's own timer

} // namespace

class EditorView final : public IPlugView {
  public:
    explicit EditorView(Effect& effect) : effect_(effect) { effect_.addRef(); }

    tresult queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        if (sameTuid(iid, kFUnknownIid) || sameTuid(iid, kPlugViewIid)) {
            *object = static_cast<IPlugView*>(this);
            addRef();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return references_.fetch_add(1) + 1; }
    uint32_t release() override {
        const uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) {
            stopIdle();
            if (open_) effect_.core().closeEditor();
            effect_.viewClosed(this);
            effect_.release();
            delete this;
        }
        return left;
    }

    tresult isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, viewPlatformType()) == 0 ? kResultTrue : kResultFalse;
    }

    tresult attached(void* parent, FIDString type) override {
        return guarded(kShieldVst3View, latch(), kInternalError, [&] {
            if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
            effect_.viewOpened(this);
            open_ = effect_.core().openEditor(parent);
            if (open_) startIdle();
            return open_ ? kResultOk : kResultFalse;
        });
    }

    tresult removed() override {
        return guarded(kShieldVst3View, latch(), kInternalError, [&] {
            stopIdle();
            if (open_) effect_.core().closeEditor();
            open_ = false;
            return kResultOk;
        });
    }

    tresult onWheel(float) override { return kResultFalse; }

    tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) override {
        return guarded(kShieldVst3View, latch(), kResultFalse, [&] {
            return effect_.core().editorKeyDown(keyStrokeOf(key, keyCode, modifiers))
                       ? kResultTrue
                       : kResultFalse;
        });
    }

    tresult onKeyUp(char16, int16_t, int16_t) override { return kResultFalse; }

    tresult getSize(ViewRect* size) override {
        return guarded(kShieldVst3View, latch(), kInternalError, [&] {
            if (!size) return kInvalidArgument;
            const EditorSize editor = effect_.core().editorSize();
            *size = ViewRect{0, 0, editor.width, editor.height};
            return kResultOk;
        });
    }

    // The editor chooses its size (its zoom); the host's frame follows through resizeView.
    tresult onSize(ViewRect* newSize) override { return newSize ? kResultOk : kInvalidArgument; }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* frame) override {
        frame_ = frame; // the host's, alive while the view is attached
        return kResultOk;
    }
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect* rect) override {
        if (!rect) return kInvalidArgument;
        const EditorSize editor = effect_.core().editorSize();
        rect->right = rect->left + editor.width;
        rect->bottom = rect->top + editor.height;
        return kResultTrue;
    }

    // A zoom change in the editor: the frame is asked to take the new size.
    bool askFrameToResize(int32_t width, int32_t height) {
        if (!frame_) return false;
        ViewRect rect{0, 0, width, height};
        return frame_->resizeView(this, &rect) == kResultOk;
    }

  private:
    // The host's run loop calls this as often as the editor's timer runs. It lives apart
    // from the view with a count of its own, since the host may hold it a little longer
    // than it is registered; the view is let go of when the timer is unregistered.
    class IdleTimer final : public ITimerHandler {
      public:
        explicit IdleTimer(EditorView& view) : view_(&view) {}
        tresult queryInterface(const TUID iid, void** object) override {
            if (!object) return kInvalidArgument;
            if (sameTuid(iid, kFUnknownIid) || sameTuid(iid, kTimerHandlerIid)) {
                *object = static_cast<ITimerHandler*>(this);
                addRef();
                return kResultOk;
            }
            *object = nullptr;
            return kNoInterface;
        }
        uint32_t addRef() override { return references_.fetch_add(1) + 1; }
        uint32_t release() override {
            const uint32_t left = references_.fetch_sub(1) - 1;
            if (left == 0) delete this;
            return left;
        }
        void onTimer() override {
            if (EditorView* view = view_)
                guarded(kShieldVst3View, view->latch(), 0, [&] {
                    view->effect_.core().editorIdle();
                    return 0;
                });
        }
        void forgetView() { view_ = nullptr; }

      private:
        EditorView* view_;
        std::atomic<uint32_t> references_{1};
    };

    void startIdle() {
        if (!viewIdlesFromRunLoop() || !frame_ || runLoop_) return;
        void* loop = nullptr;
        if (frame_->queryInterface(kRunLoopIid.bytes, &loop) != kResultOk || !loop) return;
        runLoop_ = static_cast<IRunLoop*>(loop);
        timer_ = new IdleTimer(*this);
        if (runLoop_->registerTimer(timer_, kIdleIntervalMs) != kResultOk) stopIdle();
    }

    void stopIdle() {
        if (!runLoop_) return;
        IRunLoop* loop = runLoop_;
        IdleTimer* timer = timer_;
        runLoop_ = nullptr;
        timer_ = nullptr;
        loop->unregisterTimer(timer);
        timer->forgetView();
        timer->release();
        loop->release();
    }

    std::atomic<bool>& latch() { return effect_.core().faultLatch; }

    Effect& effect_; // held with a reference while the view lives
    std::atomic<uint32_t> references_{1};
    IPlugFrame* frame_ = nullptr;
    IRunLoop* runLoop_ = nullptr; // the host's, while the editor is attached
    IdleTimer* timer_ = nullptr;
    bool open_ = false;
};

IPlugView* createEditorView(Effect& effect) {
    return new EditorView(effect);
}

bool Effect::Notices::editorResized(int32_t width, int32_t height) {
    return effect_ && effect_->view_ && effect_->view_->askFrameToResize(width, height);
}

} // namespace vst3
