/*
 * Passes the editor's reads and commands on to the instance's programs, history, vault, audio
 * state and update client, and frames parameter edits with the host's gesture notices. The only
 * state kept here beyond the two references is openGestures_: openEdit fills it and closeEdit
 * empties it. editParameter does not check that pair, so a caller opens the edit first and closes
 * it after the last value. Undo, redo and slot switches send no notice from here; the announce
 * methods do that separately, once the new values are stored.
 */
#include "plugin/EditorPort.h"
#include "plugin/HostNotices.h"
#include "plugin/PluginInstance.h"

namespace {

bool isParameter(int32_t index) {
    return parameterRow(index) != nullptr;
}

} // namespace

ParameterSet EditorPort::currentParameters() const {
    return instance_.currentParameters();
}

float EditorPort::normalizedValue(int32_t index) const {
    return instance_.normalizedValue(index);
}

int32_t EditorPort::currentProgram() const {
    return instance_.currentProgram();
}

const std::string& EditorPort::userPresetName() const {
    return instance_.programs.shownUserPreset();
}

std::string EditorPort::stateText() const {
    return instance_.saveState();
}

bool EditorPort::slotBActive() const {
    return instance_.history.slotBActive;
}

bool EditorPort::vaultAvailable() const {
    return instance_.vault.vaultAvailable;
}

// Relaxed order is enough because the flag is read on its own and no other data is taken on the
// strength of it.
bool EditorPort::faultLatched() const {
    return instance_.faultLatch.load(std::memory_order_relaxed);
}

bool EditorPort::signalActive() const {
    return instance_.audio.signalActive.load(std::memory_order_relaxed);
}

double EditorPort::sampleRate() const {
    return instance_.audio.sampleRate;
}

// Hands over the atomic flag itself, not a loaded value, because the snapshot reads it again
// before each value it takes.
LiveSnapshot EditorPort::liveSnapshot(const ParameterSet& params) const {
    return takeLiveSnapshot(instance_.audio.engine, instance_.audio.signalActive, params);
}

uint32_t EditorPort::shownChanges() const {
    return instance_.shownChanges.load(std::memory_order_relaxed);
}

std::atomic<bool>& EditorPort::faultLatch() {
    return instance_.faultLatch;
}

// ---- one edit by the user ----

void EditorPort::openEdit(int32_t first, int32_t second, UndoStep undo) {
    closeEdit();
    // Taken before any value of this edit is stored, so undo returns to the sound before the edit.
    if (undo == UndoStep::Take) instance_.history.pushUndoSnapshot();
    openGestures_[0] = isParameter(first) ? first : -1;
    // A second index equal to the first is dropped, so one parameter never gets two nested
    // gestures: openEdit(5, 5) with 5 in the table leaves {5, -1}.
    openGestures_[1] = isParameter(second) && second != first ? second : -1;
    for (int32_t index : openGestures_)
        if (index >= 0) notices_.gestureBegan(index);
}

void EditorPort::editParameter(int32_t index, float normalized) {
    instance_.editParameter(index, normalized);
}

void EditorPort::closeEdit() {
    for (int32_t& index : openGestures_) {
        if (index >= 0) notices_.gestureEnded(index);
        // Clearing the entry makes a repeated close harmless: each begun gesture is ended once.
        index = -1;
    }
}

void EditorPort::editOnce(int32_t index, float normalized) {
    openEdit(index);
    editParameter(index, normalized);
    closeEdit();
}

// ---- whole changes ----

void EditorPort::selectProgram(int32_t program) {
    instance_.programs.selectProgram(program);
}

bool EditorPort::loadUserPreset(const std::string& text, const std::string& name) {
    // Parsed before anything is touched, so a refused text leaves both the sound and the undo
    // history as they were.
    const ParsedState state = parseStateText(text.data(), text.size());
    if (!state.ok()) return false; // nothing is loaded, and no undo step is taken
    instance_.history.pushUndoSnapshot();
    instance_.stateText.apply(state);
    instance_.programs.showUserPreset(name);
    return true;
}

void EditorPort::nameUserPreset(const std::string& name) {
    instance_.programs.showUserPreset(name);
}

void EditorPort::pushUndoSnapshot() {
    instance_.history.pushUndoSnapshot();
}

void EditorPort::undo() {
    instance_.history.undo();
}

void EditorPort::redo() {
    instance_.history.redo();
}

void EditorPort::switchSlot() {
    instance_.history.switchSlot();
}

void EditorPort::copySlotToOther() {
    instance_.history.copySlotToOther();
}

bool EditorPort::recoverSessionVault() {
    return instance_.vault.recoverSessionVault();
}

void EditorPort::saveSessionVault() {
    instance_.vault.saveSessionVault();
}

void EditorPort::tickAutosave() {
    instance_.vault.tickAutosave();
}

void EditorPort::flushAutosave() {
    instance_.vault.flushAutosave();
}

void EditorPort::clearSignalActive() {
    instance_.audio.signalActive.store(false, std::memory_order_relaxed);
}

// ---- what the host is told besides edits ----

void EditorPort::announceParameter(int32_t index) {
    if (!isParameter(index)) return;
    notices_.gestureBegan(index);
    // Sends the value stored now, so the change must already be applied when this is called.
    notices_.parameterEdited(index, instance_.normalizedValue(index));
    notices_.gestureEnded(index);
}

void EditorPort::announceDisplay() {
    notices_.displayChanged();
}

void EditorPort::announceEditorSize(int32_t width, int32_t height) {
    notices_.editorResized(width, height);
}

// ---- the update service ----

bool EditorPort::updateAvailable() const {
    // Without an update client the answer is false; asking does not create one.
    return instance_.updateClient && instance_.updateClient->updateAvailable();
}

void EditorPort::closeUpdatePanel() {
    if (instance_.updateClient) instance_.updateClient->closeUpdatePanel();
}

bool EditorPort::runUpdateFlow(void* ownerWindow) {
    UpdateGuest* service = instance_.updateService();
    // With no service no flow ran, so the answer is true and the caller may go on. After a flow
    // the instance may already be freed, so its result is returned without touching a member
    // again.
    return !service || service->runUpdateFlow(ownerWindow);
}
