// The result sub-unit: the choice of its view and the result messages.
#include "battle/hud/result/result_unit.h"

#include <new>

#include "battle/hud/base/hud_packages.h"
#include "battle/hud/result/result_single_view.h"
#include "battle/hud/result/result_vs_view.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

// Connects the battle to one result view: the setup decides which view is built, and messages then
// fill, start and stop it. MakeView gathers the factories first and asks ChooseView second, so a
// missing package ends in no view whatever the battle kind. OnMessage narrows the message type
// step by step before it touches the view. The two queries read the state of that same view and
// also answer when there is none.
constexpr int32_t kBonusStage1 = 22;
constexpr int32_t kBonusStage2 = 23;

// The HUD packages of the resource set, in its order.
constexpr int32_t kResourcePackages[kResourceCount] = {kPackageResult,  kPackageResultText,
                                                       kPackageChara,   kPackageChara + 1,
                                                       kPackageComment, kPackageComment + 1};

}  // namespace

ViewChoice ChooseView(const SetupView& setup) {
    ViewChoice c;
    const bool oneFighter =
        setup.battleKind == kBattleKindArcade || setup.battleKind == kBattleKindBonus;
    // The default choice is the versus view, so an arcade battle with two humans leaves here.
    if (!oneFighter || setup.isVersusBattle) return c;
    c.single = true;
    // Follows the battle kind alone: an arcade battle on bonus stage 22 gets variant 1 with this
    // false.
    c.bonusBattle = setup.battleKind == kBattleKindBonus;
    // The index counts only together with the stage kind; stage 22 of another kind keeps variant
    // 0.
    if (setup.stageKind == kStageKindBonus) {
        if (setup.stageIndex == kBonusStage1) c.variant = 1;
        if (setup.stageIndex == kBonusStage2) c.variant = 2;
    }
    return c;
}

Unit* Unit::Create() {
    // Yields null when memory runs out; the caller owns the unit.
    return new (std::nothrow) Unit();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup& setup) {
    ResourceSet set;
    for (int32_t i = 0; i < kResourceCount; ++i) {
        set.factories[i] = GetFactory(kResourcePackages[i]);
        // All six or nothing: returning before the assignment below leaves resources_ as it was.
        if (set.factories[i] == nullptr) return nullptr;
    }
    resources_ = set;
    const ViewChoice c = ChooseView(MakeSetupView(setup));
    if (c.single)
        return std::unique_ptr<IHudView>(new (std::nothrow)
                                             SingleView(set, c.variant, c.bonusBattle));
    return std::unique_ptr<IHudView>(new (std::nothrow) VsView(set));
}

void Unit::OnMessage(const Message& message) {
    // Each kind check must come before the cast that depends on it.
    if (message.GetKind() != kMessageHud) return;
    const auto& hud = static_cast<const HudMessage&>(message);
    if (hud.GetHudKind() != kHudResult) return;
    const auto& result = static_cast<const ResultMessage&>(hud);
    View* view = GetResultView();
    // Handled before decoding, because DecodeResult refuses the hide payload.
    if (result.GetRequestKind() == kPayloadHide) {
        view->Stop();
        return;
    }
    ResultData data;
    // An unknown payload kind ends here, with the view's record and state untouched.
    if (!DecodeResult(result, &data)) return;
    // A result while the view shows replaces the values without restarting anything.
    view->SetData(data);
    view->Start();
}

bool Unit::IsShowing() {
    const View* view = GetResultView();
    return view != nullptr && view->IsStarted();
}

bool Unit::IsFinished() {
    View* view = GetResultView();
    // A bound view that has had no result yet also counts as finished, since it is not started.
    return view == nullptr || view->IsFinished();
}

}  // namespace Prelk::Game::Battle::Hud::Result
