// The thread entry of the platform's thread objects.
#include "platform/runnable.h"

namespace Prelk {

uint32_t ThreadObjectEntry(void* runnable) {
    auto* object = static_cast<Afx::Runnable*>(runnable);
    Afx::EndThread(object->Run(object->GetArgument()));
}

}  // namespace Prelk
