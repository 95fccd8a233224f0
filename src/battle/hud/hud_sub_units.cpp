// The least sub-units: their packages and their table rows.
#include "battle/hud/hud_sub_units.h"

#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud {

// Keeps short fixed lists of package numbers and hands out a view without content once those
// packages are there. The constructor copies at most six packages and two texture-only packages
// and drops the rest; MakeView later walks the same lists.
LeastSubUnit::LeastSubUnit(const SubUnitTraits& traits, std::initializer_list<int32_t> packages,
                           std::initializer_list<int32_t> texturePackages)
    : SubUnit(traits) {
    for (int32_t p : packages)
        if (packageCount_ < kMaxPackages) packages_[packageCount_++] = p;
    for (int32_t p : texturePackages)
        if (texturePackageCount_ < 2) texturePackages_[texturePackageCount_++] = p;
}

std::unique_ptr<IHudView> LeastSubUnit::MakeView(const BattleSetup&) {
    IPackageSource* source = GetPackageSource();
    if (source == nullptr) return nullptr;
    // One absent factory or texture set is enough for no view, so a view stands for the whole
    // list.
    for (int32_t i = 0; i < packageCount_; ++i)
        if (GetFactory(packages_[i]) == nullptr) return nullptr;
    for (int32_t i = 0; i < texturePackageCount_; ++i)
        if (!source->HasTextures(texturePackages_[i])) return nullptr;
    return std::make_unique<EmptyView>();
}

Subtitle::Unit::Unit()
    : LeastSubUnit(kSubtitleTraits, {}, {kPackageSubtitle, kPackageSubtitle + 1}) {}

}  // namespace Prelk::Game::Battle::Hud
