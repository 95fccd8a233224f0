// The training display sub-unit.
#include "battle/hud/training/training_unit.h"

#include <new>

#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud::Training {

Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup&) {
    std::shared_ptr<Sprite::Factory> package = GetFactory(kPackageTraining);
    if (package == nullptr) return nullptr;
    return std::make_unique<View>(std::move(package));
}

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

}  // namespace Prelk::Game::Battle::Hud::Training
