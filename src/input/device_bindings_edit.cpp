// The editing operations of the pad system's binding record.
#include "input/device_bindings_edit.h"

#include "input/pad_types.h"

namespace Prelk::Pad {

// The Pad:: prefix is needed in these members: the member's own name hides the namespace template
// of the same name, so an unqualified call would not find it.
void DeviceBindings::AssignBattleKey(uint32_t key, uint32_t mask) {
    Pad::AssignBattleKey(*this, key, mask);
}

uint32_t DeviceBindings::FindBattleKey(uint32_t mask) const {
    return Pad::FindBattleKey(*this, mask);
}

void DeviceBindings::GetBattleKeyBinding(KeyBinding* out, int i) const {
    // The template writes through a reference, so a null out has to be stopped here.
    if (out != nullptr) Pad::GetBattleKeyBinding(*this, *out, i);
}

bool DeviceBindings::FindBattleKeyUse(uint32_t mask, uint32_t key, int skipSameMask, int clear) {
    return Pad::FindBattleKeyUse(*this, mask, key, skipSameMask != 0, clear != 0);
}

bool DeviceBindings::SetMenuButtonMask(int mirror, uint32_t mask, int bit, int force) {
    return Pad::SetMenuButtonMask(*this, mirror != 0, mask, bit, force != 0);
}

bool DeviceBindings::SetButtonMask(int mirror, uint32_t battleMask, uint32_t menuMask, int bit,
                                   int force) {
    // Any non-zero mirror or force counts as true. A refusal by the battle table leaves the menu
    // table unchanged too.
    return Pad::SetButtonMask(*this, mirror != 0, battleMask, menuMask, bit, force != 0);
}

}  // namespace Prelk::Pad
