// The user's request for updates: the check on a worker, the panel on the editor's thread,
// then the updater or a release page.
#include "shield/HostShield.h"
#include "update/OrvaneUpdateClient.h"
#include "update/ReleaseManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdaterHandOver.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace OrvaneUpdate {

namespace {

constexpr int32_t kChooseUpdater = 6;
constexpr int32_t kChoosePortal = 7;
constexpr uint32_t kFallbackBoxFlags = 0x40043; // Yes/No/Cancel, information, topmost

UpdatePanelSnapshot snapshotOf(OrvaneUpdateClient& client) {
    UpdatePanelSnapshot snapshot;
    std::lock_guard<std::mutex> fields(client.fieldLock);
    snapshot.productName = client.productName;
    snapshot.installedVersion = client.installedVersion;
    snapshot.installedBuild = client.installedBuild;
    snapshot.latestVersion = client.latestVersion;
    snapshot.latestBuild = client.latestBuild;
    snapshot.releaseNotes = client.releaseNotes;
    snapshot.installedPath = client.installedPath;
    snapshot.status = client.status.load();
    return snapshot;
}

// Clears `running` on every way out of a flow, a caught fault included, and then runs the
// release that the plug-in closing during the flow left for it.
struct RunningScope {
    UpdateFlowState& flow;
    bool& released;
    RunningScope(UpdateFlowState& state, bool& freed) : flow(state), released(freed) {}
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    ~RunningScope() {
        void (*release)(void*) = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> hold(flow.lock);
            flow.running = false;
            release = flow.release;
            context = flow.releaseContext;
            flow.release = nullptr;
        }
        if (!release) return;
        released = true;
        release(context); // frees the instance, this client with it
    }
};

struct FlowCall {
    OrvaneUpdateClient& client;
    void* ownerWindow;
};

// What the editor's thread and the flow's workers share. A worker holds its own reference,
// so whichever side finishes last frees it; the client is reached only through the guard.
struct FlowJob {
    std::shared_ptr<LifeGuard> guard;
    OrvaneUpdateClient* client = nullptr;
    std::string productName;
    int32_t installedBuild = 0;
    UpdatePanelSession session;
    std::mutex handOver; // found, abandoned
    FoundUpdater found;
    bool abandoned = false;
};

using SharedJob = std::shared_ptr<FlowJob>;

void startJob(void (*work)(FlowJob&), const SharedJob& job) {
    struct Start {
        void (*work)(FlowJob&);
        SharedJob job;
    };
    updatePlatform().startWorker(
        [](void* context) {
            std::unique_ptr<Start> start(static_cast<Start*>(context));
            start->work(*start->job);
        },
        new Start{work, job});
}

// Worker: the release check, then the snapshot the panel shows for its result.
void checkWork(FlowJob& job) {
    checkManifestGuarded(*job.guard, *job.client, job.productName, job.installedBuild,
                         &job.session.check);
    UpdatePanelSnapshot snapshot;
    {
        std::lock_guard<std::mutex> life(job.guard->mutex);
        if (job.guard->alive) snapshot = snapshotOf(*job.client);
    }
    {
        std::lock_guard<std::mutex> hold(job.session.lock);
        job.session.snapshot = snapshot;
    }
    job.session.checkDone.store(true);
}

// Worker: the search, the downloads and the signature checks. A flow that gave up on the
// result meanwhile leaves the held file to the worker to let go.
void fetchWork(FlowJob& job) {
    FoundUpdater found = findUpdaterFor(&job.session.fetch);
    {
        std::lock_guard<std::mutex> hold(job.handOver);
        if (job.abandoned)
            releaseUpdater(found);
        else
            job.found = found;
    }
    job.session.fetchDone.store(true);
}

// Editor thread: the flow stops waiting for the fetch; nothing it leaves is freed under
// the worker.
void abandonFetch(FlowJob& job) {
    job.session.fetch.cancelled.store(true);
    std::lock_guard<std::mutex> hold(job.handOver);
    job.abandoned = true;
    releaseUpdater(job.found);
}

void flowBody(void* context) {
    auto* call = static_cast<FlowCall*>(context);
    OrvaneUpdateClient& client = call->client;
    UpdateFlowState& flow = client.flow;
    const UpdatePlatform& platform = updatePlatform();
    void* owner = platform.resolveOwner(call->ownerWindow);

    const SharedJob job = std::make_shared<FlowJob>();
    job->guard = client.lifeGuard;
    job->client = &client;
    std::wstring folder;
    std::string installedVersion;
    {
        std::lock_guard<std::mutex> fields(client.fieldLock);
        installedVersion = client.installedVersion;
        job->productName = client.productName;
        job->installedBuild = client.installedBuild;
        folder = pluginFolderOf(client.installedPath);
        job->session.snapshot.productName = client.productName;
        job->session.snapshot.installedVersion = client.installedVersion;
        job->session.snapshot.installedBuild = client.installedBuild;
    }
    UpdatePanelSession& session = job->session;
    session.stage = PanelStage::Checking;
    startJob(checkWork, job);

    // The panel opens at once and follows the check; Cancel ends the wait, not the work,
    // which ends on its own at the cancel or its deadline and writes only a live client.
    int32_t result = platform.showUpdatePanel(owner, session, flow);
    if (!session.checkDone.load()) session.check.cancelled.store(true);
    if (result < 0 && client.isAlive())
        result = platform.messageBox(owner, fallbackMessageText(job->productName, installedVersion),
                                     L"Orvane Audio Suite - Auto-Updater", kFallbackBoxFlags);
    // The host may have closed the plug-in while the panel was open: then nothing more.
    if (!client.isAlive()) return;
    if (result == kChoosePortal) {
        openReleasePage(owner, updateConfig().releasePortalUrl);
        return;
    }
    if (result != kChooseUpdater) return;

    session.stage = PanelStage::Fetching;
    startJob(fetchWork, job);
    int32_t fetched = platform.showUpdatePanel(owner, session, flow);
    if (fetched < 0) {
        platform.waitPumping(session.fetchDone);
        fetched = kPanelWorkDone;
    }
    if (fetched != kPanelWorkDone || !session.fetchDone.load() || !client.isAlive()) {
        abandonFetch(*job);
        return;
    }
    FoundUpdater updater;
    {
        std::lock_guard<std::mutex> hold(job->handOver);
        updater = job->found;
        job->found = FoundUpdater{};
        job->abandoned = true; // nothing more for the worker to hand over
    }
    startFoundUpdater(updater, folder, owner);
}

} // namespace

bool runUpdateFlow(OrvaneUpdateClient& client, void* ownerWindow) {
    UpdateFlowState& flow = client.flow;
    {
        // The life check and the running flag under the one lock that a close takes too:
        // a close either comes first and the flow never starts, or finds it running and
        // leaves the release to it.
        std::lock_guard<std::mutex> hold(flow.lock);
        if (!client.isAlive()) return true;
        if (flow.running) return true; // one flow at a time: a second request is ignored
        flow.running = true;
    }
    bool released = false;
    {
        RunningScope scope(flow, released);
        FlowCall call{client, ownerWindow};
        // A fault inside the flow is logged and ends the flow, not the editor's message.
        runGuarded(kShieldWindow, flow.faulted, flowBody, &call);
    }
    return !released;
}

void releaseAfterUpdateFlow(OrvaneUpdateClient& client, void (*release)(void*), void* context) {
    {
        std::lock_guard<std::mutex> hold(client.flow.lock);
        if (client.flow.running) {
            client.flow.release = release;
            client.flow.releaseContext = context;
            return;
        }
    }
    release(context);
}

void closeUpdatePanel(OrvaneUpdateClient& client) {
    if (client.flow.panelWindow) updatePlatform().closeUpdatePanel(client.flow);
}

} // namespace OrvaneUpdate
