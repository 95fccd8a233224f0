// The root scene's services as the scenes reach them.
#include "scenes/offline/boot/root_services.h"

namespace Prelk::GameEvents {

namespace {
IRootServices* installed = nullptr;
}  // namespace

void SetRootServices(IRootServices* services) {
    installed = services;
}

IRootServices* GetRootServices() {
    return installed;
}

}  // namespace Prelk::GameEvents
