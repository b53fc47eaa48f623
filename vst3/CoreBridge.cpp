/*
 * Carries core calls and notices across the VST 2.4 conventions of the wrapped PluginInstance.
 * Going in, editor keys become VST virtual keys and the editor rectangle becomes a size. Coming
 * out, the instance calls noticesCallback like a host, which finds the CoreInstance through the
 * record's user field and forwards to its HostNotices. That field therefore has to be set after
 * construction and cleared before the instance is released.
 */
#include "vst3/CoreBridge.h"

namespace {

CoreInstance* bridgeOf(AEffect* effect) {
    return effect ? static_cast<CoreInstance*>(effect->user) : nullptr;
}

intptr_t noticesCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*,
                         float opt) {
    CoreInstance* core = bridgeOf(effect);
    // Answered before the null check, so the version, 2400 for VST 2.4, is given even when no
    // bridge is attached.
    if (opcode == audioMasterVersion) return 2400;
    if (!core) return 0;
    switch (opcode) {
    case audioMasterAutomate:
        core->notices.parameterEdited(index, opt);
        return 1;
    case audioMasterBeginEdit:
        core->notices.gestureBegan(index);
        return 1;
    case audioMasterEndEdit:
        core->notices.gestureEnded(index);
        return 1;
    case audioMasterUpdateDisplay:
        core->notices.displayChanged();
        return 1;
    case audioMasterSizeWindow:
        // Width comes in index and height in value; 1 is returned only if the notices accept the
        // size.
        return core->notices.editorResized(index, int32_t(value)) ? 1 : 0;
    default:
        return 0;
    }
}

int32_t vstKeyOf(const KeyStroke& key) {
    switch (key.key) {
    case EditorKey::Back:
        return VKEY_BACK;
    case EditorKey::Return:
        return VKEY_RETURN;
    case EditorKey::Enter:
        return VKEY_ENTER;
    case EditorKey::Escape:
        return VKEY_ESCAPE;
    case EditorKey::Up:
        return VKEY_UP;
    case EditorKey::Down:
        return VKEY_DOWN;
    case EditorKey::Add:
        return VKEY_ADD;
    case EditorKey::Subtract:
        return VKEY_SUBTRACT;
    case EditorKey::Decimal:
        return VKEY_DECIMAL;
    default:
        break;
    }
    // Digits have no names beyond Numpad0, which is 10, so digit 7 arrives as 17 and becomes 24 +
    // 7 = 31.
    const int32_t k = int32_t(key.key);
    if (k >= int32_t(EditorKey::Numpad0) && k <= int32_t(EditorKey::Numpad0) + 9)
        return VKEY_NUMPAD0 + (k - int32_t(EditorKey::Numpad0));
    return key.key == EditorKey::Other ? key.otherCode : 0;
}

} // namespace

CoreInstance::CoreInstance(HostNotices& notices, const GuestFactories&)
    : inner_(new PluginInstance(noticesCallback)), faultLatch(inner_->faultLatch),
      notices(notices) {
    inner_->host.effect->user = this; // the callback finds the notices through it
}

void CoreInstance::release() {
    // Cleared first, so a notice raised during the release finds no bridge and is answered with 0.
    inner_->host.effect->user = nullptr;
    inner_->release(); // the instance's own record goes with it
    delete this;
}

EditorSize CoreInstance::editorSize() {
    ERect* rect = nullptr;
    // Without a rectangle the size is 0 by 0.
    if (!inner_->editorRectangle(&rect) || !rect) return {};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

bool CoreInstance::editorKeyDown(const KeyStroke& key) {
    // The modifier mask travels as a float, so Ctrl is sent as 8.0f; no other modifier is passed
    // on.
    constexpr float kControlModifier = float(1 << 3);
    return inner_->editKeyDown(key.character, vstKeyOf(key), key.ctrl ? kControlModifier : 0.0f) !=
           0;
}
