// The player's options.
#include "data/records/option_data.h"

namespace Prelk::Game {

int OptionData::CreateSettings() {
    if (editionFlags_ == nullptr) editionFlags_ = std::make_unique<OptionDLC2Setting>();
    if (soundSetting_ == nullptr) soundSetting_ = std::make_unique<OptionSoundSetting>();
    return 1;
}

void OptionData::DeleteSettings() {
    editionFlags_.reset();
    soundSetting_.reset();
}

int OptionData::SetEditionFlags(const OptionDLC2Setting& record) {
    if (editionFlags_ == nullptr) return 0;
    editionFlags_->SetFlagByte(record.GetFlagByte());
    if (!editionFlags_->IsValid()) {
        editionFlags_->Reset();
        return 0;
    }
    return 1;
}

int OptionData::SetSoundSetting(const OptionSoundSetting& record) {
    if (soundSetting_ == nullptr) return 0;
    *soundSetting_ = record;
    if (!soundSetting_->IsValid()) {
        soundSetting_->Reset();
        return 0;
    }
    return 1;
}

int OptionData::IsLatestEditionEnabled() const {
    return editionFlags_ == nullptr || editionFlags_->IsLatestEditionOn() ? 1 : 0;
}

int OptionData::IsPreviousEditionEnabled() const {
    return editionFlags_ == nullptr || editionFlags_->IsPreviousEditionOn() ? 1 : 0;
}

int32_t OptionData::GetEditionRegulationId() const {
    if (IsLatestEditionEnabled() != 0) return 14;
    return IsPreviousEditionEnabled() != 0 ? 4 : 1;
}

int32_t OptionData::GetEditionLevel() const {
    if (IsLatestEditionEnabled() != 0) return 2;
    return IsPreviousEditionEnabled() != 0 ? 1 : 0;
}

int32_t OptionData::GetFighterVoiceFlag(int32_t fighter) const {
    if (fighter < 0 || fighter >= kVoiceFighters) return 0;
    if (voiceMode_ == 1) return 1;
    return voiceMode_ == 2 && fighterVoice_[fighter] == 1 ? 1 : 0;
}

float OptionSoundSetting::GetBgmVolumeRate() const {
    const int level = bytes_[0];
    return level == 0 ? 0.0f : static_cast<float>(level + 1) * 0.1f;
}

bool OptionSoundSetting::IsValid() const {
    for (int i = 0; i < 4; ++i)
        if (bytes_[i] < 0 || bytes_[i] > 9) return false;
    return bytes_[4] == 0 || bytes_[4] == 1;
}

void OptionSoundSetting::Reset() {
    *this = OptionSoundSetting{};
}

namespace {
OptionDataSource rootOptionDataSource = nullptr;
}  // namespace

void SetRootOptionDataSource(OptionDataSource source) {
    rootOptionDataSource = source;
}

OptionData* GetRootOptionData() {
    return rootOptionDataSource != nullptr ? rootOptionDataSource() : nullptr;
}

}  // namespace Prelk::Game
