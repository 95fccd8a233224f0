// The announcement sub-unit: binding, the version text and the message routing.
#include "battle/hud/announce/announce_unit.h"

#include <new>

#include "battle/base/battle_records.h"
#include "battle/base/system_link.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_setup_view.h"
#include "ui/user_resource.h"

namespace Prelk::Game::Battle::Hud::Announce {
namespace {

// The referee's announce kinds that differ from the view's.
constexpr int32_t kRefereeRoundCall = 0;
constexpr int32_t kRefereeReady = 1;
// Round-call arguments.
constexpr int32_t kCallFinalRound = 1;
constexpr int32_t kCallExtraRound = 2;

// The system message's finish kinds that hide the announcements while they last.
bool HidesAnnouncements(int32_t pauseKind) {
    return pauseKind == 1 || pauseKind == 3 || pauseKind == 4;
}

// Holds for 7, 9, 11, 13 and 15 only; 5 is not among them. BannerKindOf and ShowsVersionText both
// ask here, so a mode without a banner never gets a version text either.
bool IsOddModeAbove5(int32_t mode) {
    return mode == 7 || mode == 9 || mode == 11 || mode == 13 || mode == 15;
}

// The round being set up: the battle system keeps it in its round record.
int32_t CurrentRoundNumber() {
    ISystem* system = ISystem::GetInstance();
    const RoundRecord* record = system != nullptr ? system->GetRoundRecord() : nullptr;
    return record != nullptr ? record->round : 0;
}

}  // namespace

// The odd modes are sorted out first, because the last line would otherwise give them kind 3. For
// example, mode 9 gives 0, mode 4 gives 2 and mode 5 gives 3.
int32_t BannerKindOf(int32_t mode) {
    if (mode < 2 || IsOddModeAbove5(mode)) return 0;
    if (mode == 2) return 1;
    if (mode == 3 || mode == 4) return 2;
    return 3;
}

// Mode 2 is the one mode that has a banner kind but no version text.
bool ShowsVersionText(int32_t mode) {
    return mode > 2 && !IsOddModeAbove5(mode);
}

// Fields that a kind does not use keep their defaults. With round number 4, a round call with
// argument 0 becomes kRound with round 4, while argument 1 becomes kFinalRound and carries no
// number.
AnnounceFields DecodeAnnounce(const AnnounceMessage& m, int32_t roundNumber, int32_t versionMode) {
    AnnounceFields f;
    const int32_t kind = m.GetRequestKind();
    const int32_t argument = m.GetWord(0);
    f.request.bannerKind = BannerKindOf(versionMode);
    switch (kind) {
        case kRefereeRoundCall:
            if (argument == kCallFinalRound) {
                f.request.kind = kFinalRound;
            } else if (argument == kCallExtraRound) {
                f.request.kind = kExtraRound;
            } else {
                f.request.kind = kRound;
                f.request.round = roundNumber;
            }
            break;
        case kRefereeReady:
            // OnMessage looks at the type first, so the request is not queued in this case.
            f.type = kTypeClear;
            break;
        case kWin:
        case kLose:
        case kWins:
            f.request.kind = kind;
            f.request.player = argument;
            break;
        default:
            // Other kinds pass through unchanged and their argument is dropped. Unknown kinds are
            // not filtered here: kind 15 still becomes a request.
            f.request.kind = kind;
            break;
    }
    return f;
}

Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

// Needs all four packages. If one is missing it returns null before the version mode is stored or
// a text is made, so the unit is left without a view and with nothing to wait for.
std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup& setup) {
    Resources r;
    r.announce = GetFactory(kPackageAnnounce);
    r.chara[0] = GetFactory(kPackageChara);
    r.chara[1] = GetFactory(kPackageChara + 1);
    r.banner = GetFactory(kPackageAnnounceTu3);
    if (r.announce == nullptr || r.chara[0] == nullptr || r.chara[1] == nullptr ||
        r.banner == nullptr)
        return nullptr;
    const SetupView s = MakeSetupView(setup);
    // Kept in the unit because each later announce message needs it to decode the banner kind.
    versionMode_ = s.versionMode;
    if (UserResource* users = s.userResource; users != nullptr && ShowsVersionText(versionMode_)) {
        // The banners' own style for the version text, then the shared default again.
        users->SetUserTextStyle(20, 2.0f, 5.0f, 45, 2.0f, 0xFF000000u);
        users->FormatUserText(&versionText_, false, "center", "%s", kVersionText);
        const UserTextStyle defaults;
        // The style is set on the shared user resource, so without this step the next user of it
        // would typeset in the banners' style.
        users->SetUserTextStyle(defaults.size, defaults.spacing, defaults.leading, defaults.width,
                                defaults.outline, defaults.color);
    }
    r.versionText = versionText_;
    return std::make_unique<View>(r);
}

// The handle is null when the mode shows no version text or no view could be made; both count as
// ready.
bool Unit::IsReady() {
    return versionText_ == nullptr || versionText_->IsReady() || versionText_->HasFailed();
}

void Unit::Terminate() {
    SubUnit::Terminate();
    // The view was given this text in MakeView, so the base class is ended first and the unit lets
    // go of its own handle afterwards.
    versionText_.reset();
}

bool Unit::IsFinished() const {
    const View* view = GetAnnounceView();
    return view == nullptr || (!view->IsPlaying() && !view->HasWaiting());
}

void Unit::OnMessage(const Message& message) {
    View* view = GetAnnounceView();
    switch (message.GetKind()) {
        case kMessageFlow:
            // The casts in this switch are unchecked and rely on the message kind naming the right
            // class.
            if (static_cast<const FlowMessage&>(message).GetState() == kFlowRoundSetup)
                view->Clear();
            break;
        case kMessageHud: {
            const auto& hud = static_cast<const HudMessage&>(message);
            // Several HUD messages share this message kind, so the second cast, to
            // AnnounceMessage, is valid only after this test.
            if (hud.GetHudKind() != kHudAnnounce) break;
            // The round number is read when the message arrives and not when the request plays, so
            // a round call that waits in the queue keeps the number it was made with.
            const AnnounceFields f = DecodeAnnounce(static_cast<const AnnounceMessage&>(hud),
                                                    CurrentRoundNumber(), versionMode_);
            if (f.type == kTypeClear)
                view->Clear();
            else
                view->Enqueue(f.request);
            break;
        }
        case kMessageSystem: {
            const auto& system = static_cast<const SystemMessage&>(message);
            // The finish kind matters for the pause alone. A resume sets all 32 bits of the flow
            // mask again, whichever kind of pause came before.
            if (system.GetEvent() == kSystemPause && HidesAnnouncements(system.GetFinishKind()))
                view->GetDisplayMasks().Set(kMaskFlow, false, 0xFFFFFFFFu);
            else if (system.GetEvent() == kSystemResume)
                view->GetDisplayMasks().Set(kMaskFlow, true, 0xFFFFFFFFu);
            break;
        }
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Announce
