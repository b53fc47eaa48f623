// The update client as the instance holds it: made on the first update request, so a
// headless instance never reads the update settings.
#include "update/OrvaneUpdateClient.h"
#include "update/UpdateFactory.h"
#include "update/UpdaterHandOver.h"

namespace {

class UpdateService final : public UpdateGuest {
  public:
    UpdateService() { client_.initUpdateClient(); }

    bool updateAvailable() const override {
        return client_.status.load(std::memory_order_relaxed) == OrvaneUpdate::UpdateAvailable;
    }

    bool runUpdateFlow(void* ownerWindow) override {
        return OrvaneUpdate::runUpdateFlow(client_, ownerWindow);
    }

    void closeUpdatePanel() override { OrvaneUpdate::closeUpdatePanel(client_); }

    void closeAndRelease(void (*release)(void*), void* context) override {
        client_.shutdownUpdateClient();
        OrvaneUpdate::releaseAfterUpdateFlow(client_, release, context);
    }

  private:
    OrvaneUpdateClient client_;
};

} // namespace

std::unique_ptr<UpdateGuest> createUpdateGuest() {
    return std::make_unique<UpdateService>();
}
