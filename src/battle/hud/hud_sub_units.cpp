// The least sub-units: their packages and their table rows.
#include "battle/hud/hud_sub_units.h"

#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud {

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
    for (int32_t i = 0; i < packageCount_; ++i)
        if (GetFactory(packages_[i]) == nullptr) return nullptr;
    for (int32_t i = 0; i < texturePackageCount_; ++i)
        if (!source->HasTextures(texturePackages_[i])) return nullptr;
    return std::make_unique<EmptyView>();
}

Cursor::Unit::Unit() : LeastSubUnit(kCursorTraits, {kPackageCursor, kPackageCursorText}) {}
Subtitle::Unit::Unit()
    : LeastSubUnit(kSubtitleTraits, {}, {kPackageSubtitle, kPackageSubtitle + 1}) {}
Notice::Unit::Unit() : LeastSubUnit(kNoticeTraits, {kPackageNotice}) {}
Training::Unit::Unit() : LeastSubUnit(kTrainingTraits, {kPackageTraining}) {}
Announce::Unit::Unit()
    : LeastSubUnit(kAnnounceTraits,
                   {kPackageAnnounce, kPackageAnnounceTu3, kPackageChara, kPackageChara + 1}) {}
Result::Unit::Unit()
    : LeastSubUnit(kResultTraits, {kPackageResult, kPackageResultText, kPackageChara,
                                   kPackageChara + 1, kPackageComment, kPackageComment + 1}) {}
Continue::Unit::Unit() : LeastSubUnit(kContinueTraits, {kPackageContinue}) {}

}  // namespace Prelk::Game::Battle::Hud
