// The player's options.
#include "data/option_data.h"

namespace Prelk::Game {

int OptionData::CreateSettings() {
    if (editionFlags_ == nullptr) editionFlags_ = std::make_unique<OptionDLC2Setting>();
    return 1;
}

void OptionData::DeleteSettings() {
    editionFlags_.reset();
}

int OptionData::SetEditionFlags(const OptionDLC2Setting& record) {
    if (editionFlags_ == nullptr) return 0;
    // The byte is stored before it is checked, so an invalid record costs the former flags: with 8
    // in place, a record of 16 leaves 0, all options on, and not 8 again.
    editionFlags_->SetFlagByte(record.GetFlagByte());
    if (!editionFlags_->IsValid()) {
        editionFlags_->Reset();
        return 0;
    }
    return 1;
}

int OptionData::IsLatestEditionEnabled() const {
    return editionFlags_ == nullptr || editionFlags_->IsLatestEditionOn() ? 1 : 0;
}

}  // namespace Prelk::Game
