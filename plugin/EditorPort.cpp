/*
 * Forwards the editor's reads and commands to one PluginInstance, so the editor need not know
 * which part of the instance holds a value or does the work. Most calls pass straight through to
 * the programs, history, vault, audio or update parts. Flags and counters shared as atomics are
 * mostly read with relaxed order, which gives a current value but orders no other data. Loading a
 * user preset is the one operation with steps of its own, and messages to the host go through
 * callHost.
 */
#include "plugin/GuestPort.h"
#include "plugin/PluginInstance.h"

ParameterSet EditorPort::currentParameters() const {
    return instance_.currentParameters();
}

float EditorPort::normalizedValue(int32_t index) const {
    return instance_.normalizedValue(index);
}

int32_t EditorPort::currentProgram() const {
    return instance_.programs.currentProgram.load(std::memory_order_relaxed);
}

// The result is a reference, so a caller that needs the name past a later change should copy it.
const std::string& EditorPort::userPresetName() const {
    return instance_.programs.shownUserPreset();
}

std::string EditorPort::stateText() const {
    return instance_.stateText.writeStateChunk();
}

bool EditorPort::loadUserPreset(const std::string& text, const std::string& name) {
    // Taken before anything changes, with the same three parts an undo step is compared by:
    // values, program and shown preset name.
    const UndoEntry before = {instance_.currentParameters(),
                              instance_.programs.currentProgram.load(),
                              instance_.programs.shownUserPreset()};
    // Pushed before the read, because a successful read replaces the values the step has to bring
    // back.
    instance_.history.pushUndoSnapshot();
    if (!instance_.stateText.readStateChunk(text.data(), text.size())) {
        // The empty test must come first, since back() on an empty stack is undefined. Only a top
        // entry equal to the state just captured is dropped.
        if (!instance_.history.undoStack.empty() && instance_.history.undoStack.back() == before)
            instance_.history.undoStack.pop_back(); // nothing was loaded: no step
        return false;
    }
    // Named only after a successful read, so a refused text never puts its name on display.
    instance_.programs.showUserPreset(name);
    return true;
}

void EditorPort::nameUserPreset(const std::string& name) {
    instance_.programs.showUserPreset(name);
}

bool EditorPort::slotBActive() const {
    return instance_.history.slotBActive;
}

bool EditorPort::vaultAvailable() const {
    return instance_.vault.vaultAvailable;
}

bool EditorPort::faultLatched() const {
    return instance_.faultLatch.load(std::memory_order_relaxed);
}

bool EditorPort::signalActive() const {
    return instance_.audio.signalActive.load(std::memory_order_relaxed);
}

double EditorPort::sampleRate() const {
    return instance_.audio.sampleRate;
}

const std::string& EditorPort::productName() const {
    return instance_.host.productName;
}

const std::string& EditorPort::productVersion() const {
    return instance_.host.productVersion;
}

// Uses the parameters the caller passes, not the instance's current ones.
LiveSnapshot EditorPort::liveSnapshot(const ParameterSet& params) const {
    return takeLiveSnapshot(instance_.audio.engine, instance_.audio.signalActive, params);
}

uint32_t EditorPort::shownChanges() const {
    return instance_.shownChanges.load(std::memory_order_relaxed);
}

// Hands out the atomic itself, so the caller can set or clear the latch as well as read it.
std::atomic<bool>& EditorPort::faultLatch() {
    return instance_.faultLatch;
}

intptr_t EditorPort::editParameter(int32_t index, float normalized) {
    return instance_.editParameter(index, normalized);
}

void EditorPort::beginEdit(int32_t index) {
    // An index without a parameter row is not reported. endEdit applies the same test, so a begin
    // and its end are either both sent or both dropped.
    if (parameterRow(index)) callHost(audioMasterBeginEdit, index, 0, 0.0f);
}

void EditorPort::endEdit(int32_t index) {
    if (parameterRow(index)) callHost(audioMasterEndEdit, index, 0, 0.0f);
}

void EditorPort::selectProgram(int32_t program) {
    instance_.programs.selectProgram(program);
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

// Answers 0 when no host is connected, which a caller cannot tell from a host that answered 0. The
// pointer argument is always null.
intptr_t EditorPort::callHost(int32_t opcode, int32_t index, intptr_t value, float opt) {
    const HostLink& host = instance_.host;
    if (!host.hostCallback || !host.effect) return 0;
    return host.hostCallback(host.effect, opcode, index, value, nullptr, opt);
}

void EditorPort::clearSignalActive() {
    instance_.audio.signalActive.store(false, std::memory_order_relaxed);
}

bool EditorPort::updateAvailable() const {
    // Without an update client the answer is false, and none is created to find out.
    return instance_.updateClient && instance_.updateClient->updateAvailable();
}

void EditorPort::closeUpdatePanel() {
    if (instance_.updateClient) instance_.updateClient->closeUpdatePanel();
}

bool EditorPort::runUpdateFlow(void* ownerWindow) {
    return instance_.updateService().runUpdateFlow(ownerWindow);
}
