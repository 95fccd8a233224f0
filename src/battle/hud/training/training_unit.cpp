// The training display sub-unit: binding and the frame's pull from the battle.
#include "battle/hud/training/training_unit.h"

#include <algorithm>
#include <new>

#include "battle/base/system_link.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/training/training_battle_host.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

// Pulls the battle's training state through the installed host once per update and pushes it into
// the view: the recording sign, then for each side the attack figures and the input rows. The two
// settings decide which sides are switched on, and a side switched off is not queried. The
// snapshot signs take another path, started directly by the ShowMemento calls. Drawing is separate
// and depends on the battle's flow state.
constexpr uint32_t kAttackLayers[2] = {kLayerAttack0, kLayerAttack1};
constexpr uint32_t kKeyLayers[2] = {kLayerKeys0, kLayerKeys1};

}  // namespace

// Setting 1 shows side 0, 2 shows side 1 and 3 both; 0 shows neither.
bool IsSideShown(int32_t setting, int32_t side) {
    return setting == 3 || setting == side + 1;
}

// Gives null instead of throwing when the memory cannot be had.
Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup& setup) {
    std::shared_ptr<Sprite::Factory> package = GetFactory(kPackageTraining);
    if (package == nullptr) return nullptr;
    // The display's vertical offset is the HUD position option's first value.
    const float offset = static_cast<float>(MakeSetupView(setup).offsets[0]);
    return std::make_unique<View>(std::move(package), offset);
}

// Null as long as there is no view, which turns both ShowMemento calls into no-ops.
Memento* Unit::GetIndicator() const {
    const View* view = GetTrainingView();
    return view != nullptr ? view->GetMemento() : nullptr;
}

void Unit::ShowMementoStored() {
    if (Memento* sign = GetIndicator()) sign->Show(Memento::kStored);
}

void Unit::ShowMementoRestored() {
    if (Memento* sign = GetIndicator()) sign->Show(Memento::kRestored);
}

void Unit::UpdateDisplay() {
    View* view = GetTrainingView();
    const IBattleHost* host = GetBattleHost();
    RecordingState recording;
    const int32_t state = host->GetRecordState();
    if (state == kRecordStateRecording) {
        recording.mode = 1;
        // For example 0x00058000, five and a half seconds, gives 5.
        recording.seconds = host->GetRecordTime() >> 16;  // the whole seconds, signed
    } else if (state == kRecordStateExists) {
        recording.mode = 2;
    }
    view->SetRecording(recording);

    DisplayMasks& switches = view->GetDisplayMasks();
    const int32_t attackSetting = host->GetSetting(kSettingAttackData);
    const int32_t inputSetting = host->GetSetting(kSettingInputs);
    for (int32_t side = 0; side < 2; ++side) {
        const bool attack = IsSideShown(attackSetting, side);
        // Set on every update, on or off, so a changed setting takes effect at the next one.
        switches.Set(kShownSwitch, attack, kAttackLayers[side]);
        if (attack) {
            // The host leaves the array untouched for a side without a fighter, so the zeros are
            // what such a side shows.
            int32_t figures[kAttackValueCount] = {};
            host->GetAttackData(side, figures);
            uint32_t values[kAttackValueCount];
            for (int32_t i = 0; i < kAttackValueCount; ++i)
                values[i] = static_cast<uint32_t>(figures[i]);
            view->SetAttackData(side, values);
        }
        const bool inputs = IsSideShown(inputSetting, side);
        switches.Set(kShownSwitch, inputs, kKeyLayers[side]);
        if (!inputs) continue;
        int32_t words[kHistoryWords] = {};
        // The count bounds the reads from words, so it must stay within the array; a negative
        // count reads as an empty history.
        const int32_t count = std::clamp(host->GetInputHistory(side, words), 0, kHistoryWords);
        // Each row takes the next entries until one gives it an icon.
        int32_t next = 0;
        // next runs on across the rows, so no word is used twice. Words 0x50, 0, 0x14 fill row 0
        // with 0x220 and row 1 with 0x004, skipping the 0. Rows left over once the words run out
        // get 0, which clears their old icons.
        for (int32_t row = 0; row < kKeyRows; ++row) {
            uint32_t flags = 0;
            while (flags == 0 && next < count) flags = InputRowFlags(words[next++]);
            view->SetKeyRow(side, row, flags);
        }
    }
    // Comes last so that the view works with this frame's values.
    view->Update();
}

void Unit::RenderDisplay() {
    // Without a battle system the flow counts as -1 and nothing is drawn.
    ISystem* system = ISystem::GetInstance();
    const int32_t flow = system != nullptr ? system->GetFlowState() : -1;
    if (flow >= 1 && flow <= 3) GetTrainingView()->Render();
}

}  // namespace Prelk::Game::Battle::Hud::Training
