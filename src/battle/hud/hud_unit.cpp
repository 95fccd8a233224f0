// The HUD unit: the choice of sub-units and the forwarding of every call to them.
#include "battle/hud/hud_unit.h"

#include <new>

#include "battle/base/system_link.h"
#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/continue/continue_unit.h"
#include "battle/hud/cursor/cursor_unit.h"
#include "battle/hud/hud_loader.h"
#include "battle/hud/notice/notice_unit.h"
#include "battle/hud/result/result_unit.h"
#include "battle/hud/subtitle/subtitle_unit.h"
#include "battle/hud/training/training_unit.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// The running game's packages: the battle's HUD loader.
class LoaderPackageSource final : public IPackageSource {
public:
    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t package) override {
        Loader::GetInstance()->CreateFactory(out, package);
    }
    // A resource that exists but is not ready yet counts as absent.
    bool HasTextures(int32_t package) override {
        const Package& p = Loader::GetInstance()->GetPackage(package);
        return p.Textures != nullptr && p.Textures->IsReady();
    }
    // Asks HasTextures first, so a caller gets a ready resource or null and not one still loading.
    std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t package) override {
        if (!HasTextures(package)) return nullptr;
        return Loader::GetInstance()->GetPackage(package).Textures;
    }
};

}  // namespace

// The longest result is eight, for an arcade replay: four common kinds, three for results,
// continue count and subtitles, and the training display. The caller's array needs that room, as
// nothing here checks it.
int32_t ChooseSubUnits(const SetupView& setup, SubUnitKind* out) {
    int32_t n = 0;
    if (setup.stageKind == kStageKindBonus) {
        for (SubUnitKind k : {SubUnitKind::Cockpit, SubUnitKind::Notice, SubUnitKind::Announce,
                              SubUnitKind::Cursor, SubUnitKind::Result})
            out[n++] = k;
    } else {
        for (SubUnitKind k : {SubUnitKind::Cockpit, SubUnitKind::Cursor, SubUnitKind::Announce,
                              SubUnitKind::Notice})
            out[n++] = k;
        // Training is recognised by the battle kind or by the online match, because an online
        // training match runs as a versus battle.
        if (setup.battleKind != kBattleKindTraining &&
            setup.onlineMatchType != kMatchOnlineTraining) {
            for (SubUnitKind k :
                 {SubUnitKind::Result, SubUnitKind::Continue, SubUnitKind::Subtitle})
                out[n++] = k;
        }
    }
    bool training = false;
    // This choice is independent of the stage branch above. A replay brings the training display
    // in arcade, while versus leaves the decision to the set-up view. Other kinds, such as the
    // benchmark, go without it even in a replay.
    switch (setup.battleKind) {
        case kBattleKindTraining:
            training = true;
            break;
        case kBattleKindArcade:
            training = setup.playMode == kPlayModeReplay;
            break;
        case kBattleKindVersus:
            training = setup.IsTrainingDisplay() || setup.onlineMatchType == kMatchOnlineTraining;
            break;
        default:
            break;
    }
    if (training) out[n++] = SubUnitKind::Training;
    return n;
}

// The source is a function-local static, so it outlives every unit made here, and a second call
// installs the same object again.
Battle::IUnit* Unit::Create() {
    static LoaderPackageSource loaderSource;
    SetDefaultPackageSource(&loaderSource);
    return new (std::nothrow) Unit();
}

// Eight is the most ChooseSubUnits answers, so Init fills the list without moving it.
Unit::Unit() {
    subUnits_.reserve(8);
}

Unit::~Unit() {
    DeleteSubUnits();
}

// The list owns the sub-units and the typed pointers only point at the same objects. Both have to
// be reset together, or a query such as IsResultShowing would reach a destroyed sub-unit.
void Unit::DeleteSubUnits() {
    for (Battle::IUnit* unit : subUnits_)
        if (unit != nullptr) unit->Destroy();
    subUnits_.clear();
    cockpit_ = nullptr;
    notice_ = nullptr;
    announce_ = nullptr;
    cursor_ = nullptr;
    result_ = nullptr;
    continue_ = nullptr;
    subtitle_ = nullptr;
    training_ = nullptr;
}

// Nothing is filtered here; each sub-unit picks out the messages that concern it, as the notices
// do by message kind.
void Unit::Receive(const Message& message) {
    for (Battle::IUnit* unit : subUnits_) unit->Receive(message);
}

void Unit::Init(const BattleSetup& setup) {
    // A second Init of the same battle must not leak the first set.
    DeleteSubUnits();
    SubUnitKind kinds[8];
    const int32_t count = ChooseSubUnits(MakeSetupView(setup), kinds);
    for (int32_t i = 0; i < count; ++i) {
        Battle::IUnit* made = nullptr;
        // Each branch keeps the new object twice: typed, for the queries and getters, and in
        // `made`, for the common list.
        switch (kinds[i]) {
            case SubUnitKind::Cockpit:
                made = cockpit_ = Cockpit::Unit::Create();
                break;
            case SubUnitKind::Notice:
                made = notice_ = Notice::Unit::Create();
                break;
            case SubUnitKind::Announce:
                made = announce_ = Announce::Unit::Create();
                break;
            case SubUnitKind::Cursor:
                made = cursor_ = new (std::nothrow) Cursor::Unit();
                break;
            case SubUnitKind::Result:
                made = result_ = new (std::nothrow) Result::Unit();
                break;
            case SubUnitKind::Continue:
                made = continue_ = new (std::nothrow) Continue::Unit();
                break;
            case SubUnitKind::Subtitle:
                made = subtitle_ = new (std::nothrow) Subtitle::Unit();
                break;
            case SubUnitKind::Training:
                made = training_ = Training::Unit::Create();
                break;
        }
        // A sub-unit that could not be made gets no entry, so the forwarding loops need no null
        // check; its typed pointer stays null, which the queries allow for.
        if (made != nullptr) subUnits_.push_back(made);
    }
    // A second pass, so the whole set and its typed pointers exist before the first sub-unit is
    // initialised.
    for (Battle::IUnit* unit : subUnits_) unit->Init(setup);
}

// Has an effect only after Init, since the list is empty until then.
void Unit::BindResources(const BattleSetup& setup) {
    for (Battle::IUnit* unit : subUnits_) unit->BindResources(setup);
}

// An empty list counts as ready.
bool Unit::IsReady() {
    for (Battle::IUnit* unit : subUnits_)
        if (!unit->IsReady()) return false;
    return true;
}

void Unit::RegisterTasks() {
    for (Battle::IUnit* unit : subUnits_) unit->RegisterTasks();
}

void Unit::UnregisterTasks() {
    for (Battle::IUnit* unit : subUnits_) unit->UnregisterTasks();
}

// Only forwards the call: the sub-units live on until the next Init or the destructor.
void Unit::Terminate() {
    for (Battle::IUnit* unit : subUnits_) unit->Terminate();
}

// Sent as an ordinary display message to every target, and it changes one mask only. Sub-units
// hidden through another mask therefore stay hidden when this is switched on, and messages on
// other masks leave drawn_ alone.
void Unit::SetVisible(bool visible) {
    drawn_ = visible;
    Receive(DisplayMessage(-1, visible ? 1 : 0, kMaskVisible));
}

// Without announcements there is nothing to wait for, so the answer is true.
bool Unit::IsAnnounceFinished() {
    return announce_ == nullptr || announce_->IsFinished();
}

bool Unit::IsResultShowing() {
    return result_ != nullptr && result_->IsShowing();
}

// A training battle has no result sub-unit: this answers true there and IsResultShowing false, so
// a caller waiting for the end of the results goes on.
bool Unit::IsResultFinished() {
    return result_ == nullptr || result_->IsFinished();
}

// Every HUD makes a cockpit and notices; one that could not be made is skipped.
void Unit::SaveMemento(const GameMementoKey& key) {
    if (cockpit_ != nullptr) cockpit_->SaveMemento(key);
    if (training_ != nullptr) training_->ShowMementoStored();
}

// Waiting notices belong to the moment being left, so they are dropped and not brought back with
// the cockpit.
void Unit::RestoreMemento(const GameMementoKey& key) {
    if (cockpit_ != nullptr) cockpit_->RestoreMemento(key);
    if (notice_ != nullptr) notice_->Clear();
    if (training_ != nullptr) training_->ShowMementoRestored();
}

// Ready here means that the announcement is over, not that the resources are loaded, which is what
// IsReady tells. The cast only bridges a const query to a non-const one.
bool Unit::IsHudReady() const {
    return const_cast<Unit*>(this)->IsAnnounceFinished();
}

bool Unit::IsHudResultFinished() const {
    return const_cast<Unit*>(this)->IsResultFinished();
}

// One key is remembered: a push under another key replaces it, and HasMemento then answers false
// for the first. The answer is 1 even when there was no cockpit to save.
int32_t Unit::PushMemento(const GameMementoKey& key) {
    SaveMemento(key);
    saved_ = true;
    savedKey_ = key;
    return 1;
}

// The restore runs whatever the key; the answer only tells whether it is the last one pushed.
// Nothing is reset, so the same key can be popped repeatedly.
int32_t Unit::PopMemento(const GameMementoKey& key) {
    RestoreMemento(key);
    return HasMemento(key) ? 1 : 0;
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    return saved_ && savedKey_ == key;
}

// Follows the links from the system down to the gauge, passing null along from the first one
// missing, so a single test at the end covers them all. On false `out` is left untouched.
bool GetShownVitality(int32_t player, float* out) {
    ISystem* system = ISystem::GetInstance();
    const auto* hud =
        system != nullptr ? dynamic_cast<const Unit*>(system->GetUnit(kUnitHud)) : nullptr;
    const Cockpit::Unit* cockpit = hud != nullptr ? hud->GetCockpit() : nullptr;
    const Cockpit::View* view = cockpit != nullptr ? cockpit->GetCockpitView() : nullptr;
    const Cockpit::Vital* vital = view != nullptr ? view->GetVital(player) : nullptr;
    if (vital == nullptr) return false;
    *out = vital->GetVitality().current;
    return true;
}

// Takes the same path as GetShownVitality but reads the gauge's target where that one reads the
// current value.
bool GetShownRevenge(int32_t player, float* out) {
    ISystem* system = ISystem::GetInstance();
    const auto* hud =
        system != nullptr ? dynamic_cast<const Unit*>(system->GetUnit(kUnitHud)) : nullptr;
    const Cockpit::Unit* cockpit = hud != nullptr ? hud->GetCockpit() : nullptr;
    const Cockpit::View* view = cockpit != nullptr ? cockpit->GetCockpitView() : nullptr;
    const Cockpit::Uc* uc = view != nullptr ? view->GetUc(player) : nullptr;
    if (uc == nullptr) return false;
    *out = uc->GetGauge().target;
    return true;
}

}  // namespace Prelk::Game::Battle::Hud
