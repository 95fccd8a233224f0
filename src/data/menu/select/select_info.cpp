// The selection record's code fields.
#include "data/menu/select/select_info.h"

#include <cstdio>
#include <cstring>

namespace Prelk::GameEvents::CharaSelect {

void SetCode(char (&out)[kCodeBytes], const char* code) {
    std::memset(out, 0, sizeof(out));
    if (code != nullptr) std::snprintf(out, sizeof(out), "%s", code);
}

}  // namespace Prelk::GameEvents::CharaSelect
