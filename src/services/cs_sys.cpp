// System status word.
#include "services/cs_sys.h"

namespace Prelk::CsSys {

namespace {
uint32_t status = 0;
}

void SetSystemStatus(uint32_t mask) {
    status |= mask;
}

uint32_t TestSystemStatus(uint32_t mask) {
    return status & mask;
}

void ClearSystemStatus(uint32_t mask) {
    status &= ~mask;
}

}  // namespace Prelk::CsSys
