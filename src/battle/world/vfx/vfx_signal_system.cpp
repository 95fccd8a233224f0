// The signal system.
#include "battle/world/vfx/vfx_signal_system.h"

#include <algorithm>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/view/camera_unit.h"
#include "battle/view/world_links.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_loader.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Turns signal numbers into effect starts and stops. Dispatch logs a request, then either calls a
// fixed handler for a system number or resolves the number to a bank's table and hands the row to
// Play, which builds one spawn request per entry and emits it into the container of the row's
// kind. PlayVariantSignal takes the same path for callers that bring their own request. Some
// handlers go back through Dispatch or the tables to start or stop other signals. Setup, cameras,
// actors and random draws come from the battle system, with fallbacks when it is absent.
const BattleSetup* Setup() {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? system->GetSetup() : nullptr;
}

// The fighter index of a player's set-up block; 0 outside the set-up.
int32_t FighterOfPlayer(int32_t player) {
    const BattleSetup* setup = Setup();
    if (setup == nullptr || player < 0 || player >= static_cast<int32_t>(kSideCount)) return 0;
    return setup->Players[player].Fighter;
}

int32_t StageIndex() {
    const BattleSetup* setup = Setup();
    return setup != nullptr ? setup->Block.Stage : 0;
}

// The type tag is tested before the cast, so an afterimage or an effect actor gives null here even
// though it is an action actor too.
const Chara::Actor* AsFighter(const Action::Actor* actor) {
    return actor != nullptr && actor->GetActorType() == kActorTypeFighter
               ? dynamic_cast<const Chara::Actor*>(actor)
               : nullptr;
}

const Action::Actor* BattleActor(int32_t side) {
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr || side < 0 || side > 1) return nullptr;
    return CachedCast<const Action::Actor>(system->GetActor(side));
}

// The stage unit's area id at x; 0 without a stage.
int32_t AreaId(float x) {
    ISystem* system = ISystem::GetInstance();
    const auto* stage = system != nullptr
                            ? dynamic_cast<const IStageWorldLink*>(system->GetUnit(kUnitStage))
                            : nullptr;
    return stage != nullptr ? stage->GetAreaId(x) : 0;
}

// Without a generator the draw is 0, so an entry with a chance of 0 or more passes the test in
// Play and PlayVariant.
float NextFloat() {
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    return random != nullptr ? random->NextFloat() : 0.0f;
}

bool IsComputerBattle(const BattleSetup& setup) {
    if (setup.Block.Rule.BattleKind != 2) return false;
    // The count is clamped so that a bad player count cannot run the loop past the set-up's player
    // blocks.
    const int32_t count = std::clamp(setup.Block.PlayerCount, 0, static_cast<int32_t>(kSideCount));
    for (int32_t p = 0; p < count; ++p)
        if (setup.Players[p].ControlKind == kControlComputer) return true;
    return false;
}

}  // namespace

const Eva::EmCamera* CurrentBattleCamera() {
    ISystem* system = ISystem::GetInstance();
    const auto* camera = system != nullptr
                             ? CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera))
                             : nullptr;
    return camera != nullptr ? camera->GetCurrentCamera() : nullptr;
}

// The handler order is the signal number minus 1000: 1000 calls OnStopOwner, 1008 calls
// OnStopSignal and 1009 does nothing. FillSystemRequest switches on the same index, so moving a
// handler means moving its case there as well.
SignalSystem::SignalSystem(const std::array<IContainer*, 3>& containers)
    : containers_(containers),
      handlers_{&SignalSystem::OnStopOwner,           &SignalSystem::OnClearTransient,
                &SignalSystem::OnSystemEvent,         &SignalSystem::OnSystemEventEnd,
                &SignalSystem::OnCommonObject,        &SignalSystem::OnCommonObjectEnd,
                &SignalSystem::OnStopOwnerPersistent, &SignalSystem::OnSetVisible,
                &SignalSystem::OnStopSignal,          &SignalSystem::OnNothing} {}

// Each bound belongs to the next class: 99 is common, 100 and 299 are stage, 300 and 999 are
// fighter, 1000 is system. A negative number would count as common, so callers mask to 16 bits
// first.
int32_t SignalSystem::Classify(int32_t n) {
    if (n < 100) return kSignalClassCommon;
    if (n < 300) return kSignalClassStage;
    if (n < 1000) return kSignalClassFighter;
    return kSignalClassSystem;
}

void SignalSystem::Log(const DispatchRecord& record) {
    // The log is a ring: count_ goes on rising and its remainder picks the slot, so the 33rd
    // record overwrites the first.
    log_[count_ % kDispatchLogSize] = record;
    ++count_;
}

const DispatchRecord* SignalSystem::Get(uint32_t back) const {
    if (back >= kDispatchLogSize || back >= count_) return nullptr;
    // With 40 records logged, back 0 reads slot 39 % 32 = 7 and back 31 reads slot 8, the oldest
    // one kept. The test above also keeps the subtraction from going below zero while the log is
    // still filling.
    return &log_[(count_ - 1u - back) % kDispatchLogSize];
}

IContainer* SignalSystem::ContainerOf(uint32_t resourceId) const {
    const uint32_t kind = GetIdKind(resourceId);
    return kind < 3 ? containers_[kind] : nullptr;
}

const Eva::EmCamera* SignalSystem::Camera() const {
    return camera_ != nullptr ? camera_ : CurrentBattleCamera();
}

const BVS_HEADER* SignalSystem::TableOf(int32_t signalClass, int32_t owner) const {
    // System signals have no table, so class 15 gives null, as does any other class outside
    // common, stage and fighter. This test also comes before a replaced lookup, which therefore
    // sees just those three classes.
    if (signalClass < kSignalClassCommon || signalClass > kSignalClassFighter) return nullptr;
    if (lookup_) return lookup_(signalClass, owner);
    return reinterpret_cast<const BVS_HEADER*>(
        Loader::GetInstance()->GetBehaviourData(signalClass, owner));
}

// Follows the effect actor's handle into the object container, and accepts the object only while
// it reports itself active. The handle is looked up on each call, so callers should use the result
// at once and not keep it.
const Action::Actor* SignalSystem::CarriedObject(const Action::Actor* actor) const {
    const auto* carrier = dynamic_cast<const Battle::Effect::Actor*>(actor);
    if (carrier == nullptr || containers_[kElementObject] == nullptr) return nullptr;
    Effect* object = containers_[kElementObject]->Get(carrier->GetObjectHandle());
    const auto* owner = dynamic_cast<const IObjectOwner*>(object);
    if (owner == nullptr || !owner->IsObjectActive()) return nullptr;
    return dynamic_cast<const Action::Actor*>(object);
}

bool SignalSystem::Resolve(int32_t* signal, const Action::Actor* actor, int32_t* signalClass,
                           int32_t* owner) const {
    int32_t s = *signal;
    // The class is taken from the number before the area id is added, so the table choice does not
    // depend on the area.
    const int32_t c = Classify(s);
    *owner = 0;
    if (c == kSignalClassStage) {
        *owner = StageIndex();
        // Area signals: the stage area under the actor picks the variation.
        if (s <= 199 && actor != nullptr) {
            // The area id is added to the number: 150 over area 2 becomes 152. Numbers 200 to 299
            // are stage signals without this step. An actor without part 0 is looked up at x = 0,
            // and with no actor the number stays as it is.
            const float* point = actor->GetPartPosition(0);
            s += AreaId(point != nullptr ? point[0] : 0.0f);
        }
    } else if (c == kSignalClassFighter && actor != nullptr) {
        *owner = FighterOfPlayer(actor->GetPlayerIndex());
        // Fighter 36 has no signals 342 to 345 on stage 22. The refusal comes before the table
        // lookup, so these numbers start nothing and take no random draws.
        if (*owner == 36 && StageIndex() == 22 && s >= 342 && s <= 345) return false;
    }
    *signal = s;
    *signalClass = c;
    return true;
}

const SignalRecord* SignalSystem::Dispatch(int32_t signal, const Action::Actor* actor,
                                           const int32_t* words) {
    DispatchRecord logged;
    logged.signal = signal;
    logged.actor = actor;
    logged.hasWords = words != nullptr;
    if (words != nullptr) std::copy(words, words + kSignalParameterWords, logged.words);
    Log(logged);

    // The log keeps the number as given, but the lookup uses its low 16 bits. A "no signal" value
    // of -1 becomes 65535, falls in the system class and ends at the bound below.
    int32_t s = static_cast<uint16_t>(signal);
    int32_t c = 0;
    int32_t owner = 0;
    if (Classify(s) == kSignalClassSystem) {
        // This bound matches the ten handlers; a larger number would index past the array.
        if (s > 1009) return nullptr;
        SpawnRequest request;
        FillSystemRequest(&request, s - 1000, actor, words);
        (this->*handlers_[static_cast<std::size_t>(s - 1000)])(request);
        return nullptr;
    }
    if (!Resolve(&s, actor, &c, &owner)) return nullptr;
    const BVS_HEADER* table = TableOf(c, owner);
    if (table == nullptr) return nullptr;
    const SignalRecord* record = FindSignal(table, static_cast<uint16_t>(s));
    if (record == nullptr) return nullptr;
    // Play may still start nothing, for example without an actor or camera. The row is returned
    // once it has been found, whatever Play decided.
    Play(record, actor, words, Camera());
    return record;
}

void SignalSystem::Play(const SignalRecord* record, const Action::Actor* actor,
                        const int32_t* words, const Eva::EmCamera* camera) {
    // Leaving here, or at the gates below, takes no random draws at all, so these conditions must
    // come out the same on every peer.
    if (record == nullptr || actor == nullptr || camera == nullptr) return;
    const int32_t kind = actor->GetActorType();
    // The gates apply to calls that bring parameter words. A null pointer, as OnSystemEvent
    // passes, skips them, which is not the same as passing eight zero words.
    if (words != nullptr) {
        if (const Chara::Actor* fighter = AsFighter(actor)) {
            // An occupied fighter starts nothing unless the row carries the flag that allows it.
            if ((record->Flags & kSignalPlayWhileOccupied) == 0 && fighter->GetOccupiedCount() > 0)
                return;
            if (words[0] == 4 && fighter->QueryEffectGate(0) == 0) return;
        } else if (kind == kActorTypeAfterimage && (record->Flags & kSignalAllowAfterimage) == 0) {
            return;
        }
    }
    const SignalEntry* entries = GetEntries(record);
    for (int32_t i = 0; entries != nullptr && i < record->EntryCount; ++i) {
        const SignalEntry& entry = entries[i];
        // One draw per entry, played or not: the battle's random sequence counts on it.
        if (NextFloat() > entry.Chance) continue;
        const EffectRow* row = GetRow(&entry);
        if (row == nullptr) return;  // a row offset of 0 ends the whole play, fade included
        const EffectRecord* effect = GetRecord(row, entry.RecordIndex);
        if (effect == nullptr) continue;
        // An effect actor can start object-attached effects alone; its other entries have used
        // their draw and are passed over.
        if (kind == kActorTypeEffect && effect->AttachKind != kAttachObject) continue;
        SpawnRequest request;
        if (FillRequest(&request, entry, actor, words) == 0) continue;
        if (IContainer* container = ContainerOf(row->ResourceId))
            container->Emit(row->ResourceId, request, effect, camera);
    }
    // The fade belongs to the row and not to an entry, so it is requested even when chance or
    // FillRequest dropped every effect.
    if (const ColorFadeBlock* fade = GetColorFadeBlock(record))
        ColorFadeUnit::GetInstance()->Request(fade, actor->GetPlayerIndex());
}

int32_t SignalSystem::FillRequest(SpawnRequest* q, const SignalEntry& entry,
                                  const Action::Actor* actor, const int32_t* words) const {
    // The first word says how to read the rest: 1 replaces the entry's attachment with words[1], 2
    // passes words[1] on as word0, and 3 gives a position in thousandths. Any other value leaves
    // the entry's own settings in place.
    q->attachment = words != nullptr && words[0] == 1 ? words[1] : entry.Attachment;
    if (words != nullptr && words[0] == 2) q->word0 = static_cast<int16_t>(words[1] & 0xFFFF);
    if (words != nullptr && words[0] == 3) {
        const float x = static_cast<float>(words[1]) * 0.001f;
        // The x offset is mirrored for an actor with facing 1: words {3, 1500, 200, 0} give x =
        // -1.5 and y = 0.2 there, and x = 1.5 for the other facing.
        q->position[0] = actor != nullptr && actor->GetFacing() == 1 ? -x : x;
        q->position[1] = static_cast<float>(words[2]) * 0.001f;
        q->position[2] = static_cast<float>(words[3]) * 0.001f;
        q->position[3] = 1.0f;
    }
    const EffectRecord* effect = GetRecord(GetRow(&entry), entry.RecordIndex);
    // Without an actor the request goes on with its default owner fields and whatever position the
    // words gave; a missing effect record refuses it.
    if (effect == nullptr || actor == nullptr) return effect != nullptr ? 1 : 0;
    const int32_t kind = actor->GetActorType();
    if (effect->AttachKind == kAttachObject) {
        q->ownerPlayer = actor->GetPlayerIndex();
        q->resourcePlayer = actor->GetPlayerIndex();
        q->ownerSide = actor->GetFacing();
        const Action::Actor* object = nullptr;
        // An object attachment needs an object: the one an effect actor carries, or the VFX object
        // itself. Any other kind of actor refuses the entry.
        if (kind == kActorTypeEffect)
            object = CarriedObject(actor);
        else if (kind == kActorTypeVfxObject)
            object = actor;
        else
            return 0;
        const auto* owner = dynamic_cast<const IObjectOwner*>(object);
        // CarriedObject has tested this already, but a VFX object that comes in as the actor has
        // not been tested yet.
        if (owner == nullptr || !owner->IsObjectActive()) return 0;
        q->owner = object;
        // The attachment point is added to the position, so an offset given by the words is kept
        // relative to it.
        if (const float* point = owner->GetObjectAttachmentPoint(q->attachment))
            for (int32_t i = 0; i < 3; ++i) q->position[i] += point[i];
        q->position[3] = 1.0f;
        return 1;
    }
    // Other kinds of actor may still play the effect, but it gets no owner and no bone position.
    if (kind != kActorTypeFighter && kind != kActorTypeAfterimage) return 1;
    q->ownerPlayer = actor->GetPlayerIndex();
    q->resourcePlayer = actor->GetPlayerIndex();
    q->ownerSide = actor->GetFacing();
    const Chara::Actor* fighter = AsFighter(actor);
    q->ownerFighter = fighter != nullptr ? fighter->GetPlayerIndex() : actor->GetPlayerIndex();
    q->owner = actor;
    // An attachment outside 0 to 31 names no bone: the effect keeps its owner, and its position
    // stays as the words left it.
    if (q->attachment < 0 || q->attachment > 31) return 1;
    const Action::Actor* holder = actor;
    // This kind attaches to the battle's own fighter rather than to the actor, which matters for
    // an afterimage: the bone is read from the fighter while the request's owner stays the
    // afterimage. Without that fighter the entry is refused.
    if (effect->AttachKind == kAttachFighter) {
        holder = BattleActor(q->ownerFighter);
        if (holder == nullptr) return 0;
    }
    const int32_t part =
        q->ownerSide == 1 ? Chara::GetMirroredBoneIndex(q->attachment) : q->attachment;
    if (const float* point = holder->GetPartPosition(part))
        for (int32_t i = 0; i < 3; ++i) q->position[i] += point[i];
    q->position[3] = 1.0f;
    return 1;
}

void SignalSystem::FillSystemRequest(SpawnRequest* q, int32_t index, const Action::Actor* actor,
                                     const int32_t* words) const {
    if (actor != nullptr) {
        q->ownerPlayer = actor->GetPlayerIndex();
        q->resourcePlayer = actor->GetPlayerIndex();
        q->ownerSide = actor->GetFacing();
        // An effect actor is replaced by the object it carries, so the owner is null when no
        // active object is found.
        q->owner = actor->GetActorType() == kActorTypeEffect ? CarriedObject(actor) : actor;
    }
    switch (index) {
        case 0:
            // Without an attachment word the value is -1, which OnStopOwner passes on to the
            // containers.
            q->attachment = words != nullptr && words[0] == 1 ? words[1] : -1;
            break;
        case 4:
            // Part 36 sets all four position floats here; it is not added to an offset as in
            // FillRequest. The case then runs on to take the selector from words[0].
            q->attachment = 36;
            if (actor != nullptr)
                if (const float* point = actor->GetPartPosition(36))
                    std::copy(point, point + 4, q->position);
            [[fallthrough]];
        case 2:
            // For 1002 and 1004 this field carries the event or object selector, not a fighter
            // index. OnSystemEvent and OnCommonObject read it that way.
            if (words != nullptr) q->ownerFighter = words[0];
            break;
        case 7:
            if (words != nullptr) {
                q->word0 = static_cast<int16_t>(words[0] & 0xFFFF);
                q->word1 = static_cast<int16_t>(words[1] & 0xFFFF);
            }
            break;
        case 8:
            if (words != nullptr) {
                q->word0 = static_cast<int16_t>(words[0] & 0xFFFF);
                const Chara::Actor* fighter = AsFighter(actor);
                // Fighters 37 and 38 play another signal in place of 630 depending on their
                // stance, so a stop for 630 is turned into the signal chosen for the stance before
                // OnStopSignal looks up the row.
                if (fighter != nullptr &&
                    (fighter->GetCharaId() == 37 || fighter->GetCharaId() == 38) &&
                    q->word0 == kStanceSignal)
                    q->word0 = static_cast<int16_t>(SelectStanceSignal(actor));
            }
            break;
        default:
            break;
    }
}

void SignalSystem::OnStopOwner(const SpawnRequest& q) {
    for (IContainer* container : containers_)
        if (container != nullptr) container->StopByOwner(3, q.owner, q.attachment);
    // Color fades are kept per player, so they are released for a fighter owner only; an object's
    // stop must not end its player's fade.
    if (AsFighter(q.owner) != nullptr)
        if (ColorFade* fade = ColorFadeUnit::GetInstance()->Get(q.ownerPlayer))
            fade->ReleaseHolds(1);
}

void SignalSystem::OnClearTransient(const SpawnRequest&) {
    for (IContainer* container : containers_)
        if (container != nullptr) container->ClearTransient();
    ColorFadeUnit::GetInstance()->ClearTransient();
}

void SignalSystem::OnSystemEvent(const SpawnRequest& q) {
    const int32_t v = q.ownerFighter;
    // Selector 0 plays common signal 11, 2 and 5 play 691, and 1, 3 and 4 play 690. Any other
    // value plays nothing. The nested Dispatch adds its own log record after the one for 1002.
    int32_t signal = -1;
    if (v == 0) signal = 11;
    if (v == 2 || v == 5) signal = 691;
    if (v == 1 || v == 3 || v == 4) signal = 690;
    if (signal >= 0) Dispatch(signal, q.owner, nullptr);
}

void SignalSystem::OnSystemEventEnd(const SpawnRequest&) {
    struct Stop {
        int32_t signalClass;
        int32_t owner;
        int32_t signal;
    };
    // Each row holds a class, an owner index and a signal. The end event does not know which start
    // it follows, so it stops all of them, for both sides. A signal added to OnSystemEvent for
    // another fighter needs a row here too.
    static constexpr Stop kStops[] = {{0, 0, 11},   {2, 17, 690}, {2, 17, 691},
                                      {2, 37, 690}, {2, 38, 690}, {2, 38, 691}};
    for (const Stop& stop : kStops)
        if (const BVS_HEADER* table = TableOf(stop.signalClass, stop.owner))
            StopRecord(FindSignal(table, static_cast<uint16_t>(stop.signal)));
}

void SignalSystem::OnCommonObject(const SpawnRequest& q) {
    const int32_t v = q.ownerFighter;
    if (v < 0 || v >= 3 || containers_[kElementObject] == nullptr) return;
    // Selectors 0 to 2 give the ids 0x10100 to 0x10102. The effect row is found by id in the
    // common table, without a signal row, so no chance is drawn.
    const uint32_t id = kCommonObjectBase + static_cast<uint32_t>(v);
    const EffectRow* row = FindEffectRow(TableOf(kSignalClassCommon, 0), id);
    if (row == nullptr) return;
    SpawnRequest request = q;
    // The copy's field held the selector until now; for a fighter it is set to the player index,
    // which is what Emit's request normally carries there.
    if (const Chara::Actor* fighter = AsFighter(q.owner))
        request.ownerFighter = fighter->GetPlayerIndex();
    containers_[kElementObject]->Emit(id, request, GetRecord(row, 1), Camera());
}

void SignalSystem::OnCommonObjectEnd(const SpawnRequest& q) {
    if (containers_[kElementObject] == nullptr) return;
    // All three ids are ended for the owner's player, whichever of them was started.
    for (uint32_t v = 0; v < 3; ++v)
        containers_[kElementObject]->KillById(kCommonObjectBase + v, q.ownerPlayer, 0);
}

void SignalSystem::OnStopOwnerPersistent(const SpawnRequest& q) {
    // Unlike OnStopOwner, this passes -1 whatever the attachment, and releases the fade holds for
    // any kind of owner.
    for (IContainer* container : containers_)
        if (container != nullptr) container->StopByOwner(4, q.owner, -1);
    if (ColorFade* fade = ColorFadeUnit::GetInstance()->Get(q.ownerPlayer)) fade->ReleaseHolds(2);
}

void SignalSystem::OnSetVisible(const SpawnRequest& q) {
    // word1 chooses the flag group: 0 takes both bits (0x2040000 is 0x2000000 plus 0x40000), 2
    // takes the high one, and any other value the low one. word0 is the visibility, where nonzero
    // shows.
    const uint32_t mask = q.word1 == 0 ? 0x2040000u : q.word1 == 2 ? 0x2000000u : 0x40000u;
    for (IContainer* container : containers_)
        if (container != nullptr) container->SetVisibleByFlags(mask, q.word0 != 0);
}

void SignalSystem::OnStopSignal(const SpawnRequest& q) {
    if (q.owner == nullptr) return;
    int32_t s = static_cast<uint16_t>(q.word0);
    int32_t c = 0;
    int32_t owner = 0;
    // System numbers have no row to stop; leaving here also keeps class 15 out of Resolve.
    if (Classify(s) == kSignalClassSystem) return;
    if (!Resolve(&s, q.owner, &c, &owner)) return;
    if (const BVS_HEADER* table = TableOf(c, owner))
        StopRecordForSide(FindSignal(table, static_cast<uint16_t>(s)),
                          q.owner->GetPlayerIndex());
}

void SignalSystem::StopRecord(const SignalRecord* record) {
    StopRecordForSide(record, 0);
    StopRecordForSide(record, 1);
}

// Ends effects by resource id and side. The signal itself is not passed on, so two signals that
// list the same resource id are not told apart here. A missing row skips one entry, where Play
// would stop altogether.
void SignalSystem::StopRecordForSide(const SignalRecord* record, int32_t side) {
    const SignalEntry* entries = GetEntries(record);
    for (int32_t i = 0; entries != nullptr && i < record->EntryCount; ++i) {
        const EffectRow* row = GetRow(&entries[i]);
        if (row == nullptr) continue;
        if (IContainer* container = ContainerOf(row->ResourceId))
            container->KillById(row->ResourceId, side, 0);
    }
}

int32_t SignalSystem::SelectStanceSignal(const Action::Actor* actor) const {
    const Chara::Actor* fighter = AsFighter(actor);
    if (fighter == nullptr) return kStanceSignal;
    const BattleSetup* setup = Setup();
    const int32_t player = fighter->GetPlayerIndex();
    // In a computer battle, a computer-controlled player gets 636 before the fighter or stance is
    // looked at.
    if (setup != nullptr && IsComputerBattle(*setup) && player >= 0 &&
        player < static_cast<int32_t>(kSideCount) &&
        setup->Players[player].ControlKind == kControlComputer)
        return 636;
    int32_t list[3] = {kStanceSignal, kStanceSignal, kStanceSignal};
    int32_t count = 1;
    // Fighter 37 has 630 for all three stances. Fighter 38 has 630, 631 and then 632, or 635 in
    // its alternate form: stance 2 in that form gives 635. A stance outside the list falls back to
    // 630.
    if (fighter->GetCharaId() == 37) count = 3;
    if (fighter->GetCharaId() == 38) {
        list[1] = 631;
        list[2] = fighter->IsAlternateForm() ? 635 : 632;
        count = 3;
    }
    const int32_t stance = fighter->GetStanceIndex();
    return stance >= 0 && stance < count ? list[stance] : kStanceSignal;
}

// Shifts 2 to 7 down by two, which keeps odd and even numbers apart (5 becomes 3), and 19 to 21
// down by one. These are the numbers PickRandomCommonSignal can give, less the lowest of each
// group, which stay as they are.
int32_t SignalSystem::RemapAfterimageSignal(int32_t s) {
    switch (s) {
        case 2: case 3: case 4: case 5: case 6: case 7:
            return s - 2;
        case 19: case 20: case 21:
            return s - 1;
        default:
            return s;
    }
}

int32_t SignalSystem::PickRandomCommonSignal(int32_t group) {
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    // The word is drawn before the group is looked at, so an unknown group uses up a draw as well.
    const uint32_t word = random != nullptr ? random->Next() : 0u;
    // Bits 16 and 17 give k from 0 to 3. With k = 2, group 0 gives 4, group 1 gives 5 and group 2
    // gives 20.
    const int32_t k = static_cast<int32_t>((word >> 16) & 3u);
    switch (group) {
        case 0: return 2 * k;
        case 1: return 2 * k + 1;
        case 2: return 18 + k;
        default: return 0xFFFF;
    }
}

const VariantRecord* SignalSystem::PlayVariantSignal(int32_t number, const SpawnRequest& q) {
    DispatchRecord logged;
    logged.signal = number;
    logged.actor = q.owner;
    logged.variant = true;
    std::copy(q.position, q.position + 4, logged.position);
    Log(logged);

    int32_t s = number & 0xFFFF;
    // Numbers with bit 15 set mean no signal. The same test below catches the 0xFFFF that
    // PickRandomCommonSignal gives for an unknown group.
    if ((s & 0x8000) != 0) return nullptr;
    int32_t c = Classify(s);
    int32_t owner = 0;
    if (c == kSignalClassSystem) {
        if (s >= 1003) return nullptr;
        // 1000 to 1002 become groups 0 to 2. The picked number goes straight to the common table
        // and is not remapped for an afterimage.
        s = PickRandomCommonSignal(s - 1000);
        if ((s & 0x8000) != 0) return nullptr;
        c = kSignalClassCommon;
    } else if (c == kSignalClassCommon) {
        if (q.owner != nullptr && q.owner->GetActorType() == kActorTypeAfterimage)
            s = RemapAfterimageSignal(s);
    } else if (c == kSignalClassStage) {
        owner = StageIndex();
        // The area comes from the request's position, where Resolve uses the actor's part 0.
        if (s <= 199) s += AreaId(q.position[0]);
    } else {
        // The bank follows the player whose resources the request names, so a request without an
        // owner still finds a fighter table.
        owner = FighterOfPlayer(q.resourcePlayer);
    }
    const BVS_HEADER* table = TableOf(c, owner);
    if (table == nullptr) return nullptr;
    const VariantRecord* record = FindVariant(table, static_cast<uint16_t>(s));
    if (record == nullptr) return nullptr;
    PlayVariant(record, q, Camera());
    return record;
}

void SignalSystem::PlayVariant(const VariantRecord* record, const SpawnRequest& q,
                               const Eva::EmCamera* camera) {
    if (record == nullptr || camera == nullptr) return;
    int32_t side = q.ownerSide;
    // Variants 18 to 21 take their side from the current facing of the owner player's fighter;
    // other variants keep the side in the request.
    if (record->Variant >= 18 && record->Variant <= 21)
        if (const Action::Actor* actor = BattleActor(q.ownerPlayer)) side = actor->GetFacing();
    const SignalEntry* entries = GetEntries(record);
    for (int32_t i = 0; entries != nullptr && i < record->EntryCount; ++i) {
        const SignalEntry& entry = entries[i];
        // The draw comes first here too, and a missing row skips one entry, so the entries after
        // it still take their draws.
        if (NextFloat() > entry.Chance) continue;
        const EffectRow* row = GetRow(&entry);
        const EffectRecord* effect = GetRecord(row, entry.RecordIndex);
        if (row == nullptr || effect == nullptr) continue;
        SpawnRequest copy = q;
        copy.ownerSide = side;
        // A negative attachment in the entry keeps the one the caller put in the request.
        if (entry.Attachment >= 0) copy.attachment = entry.Attachment;
        // Without an owner these checks are skipped and the effect starts from the request's
        // position. With one, owner and fighter attachments need a fighter or afterimage, and
        // object attachments need an effect actor with an active object, which becomes the owner.
        if (q.owner != nullptr) {
            const int32_t kind = q.owner->GetActorType();
            if (effect->AttachKind == kAttachOwner || effect->AttachKind == kAttachFighter) {
                if (kind != kActorTypeFighter && kind != kActorTypeAfterimage) continue;
            } else if (effect->AttachKind == kAttachObject) {
                if (kind != kActorTypeEffect) continue;
                copy.owner = CarriedObject(q.owner);
                if (copy.owner == nullptr) continue;
            }
        }
        // A word0 of 1 moves the effect to the fighter's x; y and z stay those of the request.
        if (q.word0 == 1)
            if (const Action::Actor* actor = BattleActor(q.ownerFighter))
                copy.position[0] = actor->GetPosition()[0];
        if (IContainer* container = ContainerOf(row->ResourceId))
            container->Emit(row->ResourceId, copy, effect, camera);
    }
    if (record->FollowUpBase != 0)
        if (const Action::Actor* actor = BattleActor(q.ownerFighter)) {
            const int32_t zero[kSignalParameterWords] = {};
            // The follow-up is a full signal of its own, with its own log record and draws: a base
            // of 500 plays 579. The zero words override nothing, but because the pointer is not
            // null the gates in Play apply, so an occupied fighter may drop it.
            Dispatch(static_cast<uint16_t>(record->FollowUpBase + 79), actor, zero);
        }
}

}  // namespace Prelk::Game::Battle::Vfx
