// The installed input host.
#include "input/em_input_host.h"

namespace Prelk::Eva {
namespace {
IEmInputHost* host = nullptr;
}

void EmSetInputHost(IEmInputHost* newHost) {
    host = newHost;
}
IEmInputHost* EmGetInputHost() {
    return host;
}

}  // namespace Prelk::Eva
