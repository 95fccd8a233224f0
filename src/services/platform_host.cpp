// The platform services' neighbour host: the one the application installs, else neutral answers.
#include "services/platform_host.h"

namespace Prelk::CsSys {

namespace {
IPlatformHost theNeutralHost;
IPlatformHost* theHost = nullptr;
}  // namespace

void SetPlatformHost(IPlatformHost* host) {
    theHost = host;
}

IPlatformHost& GetPlatformHost() {
    return theHost != nullptr ? *theHost : theNeutralHost;
}

}  // namespace Prelk::CsSys
