// One side's effect actors: pool, frame steps, swept attack boxes and the snapshot.
#include "battle/world/effect/effect_manager.h"

#include <bit>
#include <cmath>
#include <new>

#include "battle/action/action_actor.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/view/camera_unit.h"

namespace Prelk::Game::Battle::Effect {
namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr float kDefaultExtent = 0.15f;

// Half size of a box along one axis. The sign is dropped and a size of practically zero takes the
// default: -0.3 gives 0.3, and 0 gives 0.15, so a record without a size still sweeps an area.
float Extent(float value) {
    const float size = std::fabs(value);
    return size < kTiny ? kDefaultExtent : size;
}

// The visual-effects unit's object container; null without the unit or before its banks.
IActorObjectContainer* FindObjectContainer() {
    ISystem* system = ISystem::GetInstance();
    auto* source = system != nullptr ? CachedCast<IActorObjectContainerSource>(
                                           system->GetUnit(kUnitVfx))
                                     : nullptr;
    return source != nullptr ? source->GetActorObjectContainer() : nullptr;
}

const Eva::EmCamera* CurrentCamera() {
    ISystem* system = ISystem::GetInstance();
    const auto* camera = system != nullptr
                             ? CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera))
                             : nullptr;
    return camera != nullptr ? camera->GetCurrentCamera() : nullptr;
}

}  // namespace

// Actor indices (-1 none) and, after the fixed part, one image per box of the five pools.
class ActorManager::Memento : public Game::Memento {
public:
    int32_t freeStack[kActorCount] = {};
    int32_t active[kActorCount] = {};
    int32_t usedCount = 0;
    // How many images the memory behind the fixed part has room for; SaveMemento stops there.
    uint32_t capacity = 0;
    // Images lie pool after pool without gaps, so only these counts tell them apart: counts of 2,
    // 0 and 1 put images 0 and 1 in pool 0 and image 2 in pool 2.
    uint32_t boxCounts[Action::kBoxPoolCount] = {};

    Action::BoxImage* Images() {
        return reinterpret_cast<Action::BoxImage*>(reinterpret_cast<uint8_t*>(this) +
                                                   ImageOffset());
    }
    // Rounds the fixed part up to the alignment of an image; a size of 200 with alignment 16 gives
    // 208. The offset counts from the memento's start, so the memory handed to ConstructMemento
    // must itself be aligned for an image.
    static std::size_t ImageOffset() {
        const std::size_t a = alignof(Action::BoxImage);
        return (sizeof(Memento) + a - 1) / a * a;
    }
};

ActorManager::~ActorManager() {
    // The actors go first: their boxes live in the pools.
    for (auto& actor : actors_) actor.reset();
}

void ActorManager::Setup() {
    Reset();
    for (auto& pool : pools_) pool = std::make_unique<CollisionPool>(kPoolBoxCount, BoxData{});
    ActorConfig config;
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p) config.pools[p] = pools_[p].get();
    // Looked up once and handed to each actor, unlike the camera, which Execute fetches every
    // frame. A container that appears later reaches the actors only through another Setup.
    config.objects = FindObjectContainer();
    config.side = side_;
    for (int32_t n = 0; n < kActorCount; ++n) {
        actors_[n] = std::make_unique<Actor>();
        // One bit for each actor, which OwnerOf turns back into the index: actor 0 has 1, actor 5
        // has 0x20.
        config.groupBit = 1u << n;
        actors_[n]->Configure(config);
    }
    // Needed a second time because the free stack copies the actor pointers; on a first setup the
    // call above could only fill it with nulls.
    Reset();
}

// Empties the active list and the pools and makes all actors available again. The actors' own
// words are not touched here; Free is the way that also resets the actor.
void ActorManager::Reset() {
    for (int32_t n = 0; n < kActorCount; ++n) freeStack_[n] = actors_[n].get();
    for (auto& actor : actors_)
        if (actor) actor->previous = actor->next = nullptr;
    head_ = tail_ = nullptr;
    usedCount_ = 0;
    for (auto& pool : pools_) {
        if (!pool) continue;
        // The hit counts kept in these words are cleared while the pool's list still leads to the
        // boxes, before the pool is reset.
        for (BoxEntry* e = pool->GetHead(); e != nullptr; e = e->next)
            for (int32_t& word : e->data->further) word = 0;
        pool->Reset();
    }
}

int32_t ActorManager::IndexOf(const Actor* actor) const {
    for (int32_t n = 0; n < kActorCount; ++n)
        if (actors_[n].get() == actor) return n;
    return -1;
}

// The actor a box belongs to, from its one-bit tag: 8 is actor 3. A tag of 0, one with several
// bits such as 6, or a bit beyond the last actor gives null.
Actor* ActorManager::OwnerOf(const BoxEntry& entry) const {
    const uint32_t tag = entry.ownerTag;
    if (tag == 0 || !std::has_single_bit(tag)) return nullptr;
    const int32_t n = std::countr_zero(tag);
    return n < kActorCount ? actors_[n].get() : nullptr;
}

void ActorManager::Append(Actor* actor) {
    actor->previous = tail_;
    actor->next = nullptr;
    if (tail_ != nullptr)
        tail_->next = actor;
    else
        head_ = actor;
    tail_ = actor;
}

void ActorManager::Unlink(Actor* actor) {
    if (actor->previous != nullptr)
        actor->previous->next = actor->next;
    else
        head_ = actor->next;
    if (actor->next != nullptr)
        actor->next->previous = actor->previous;
    else
        tail_ = actor->previous;
    actor->previous = actor->next = nullptr;
}

// The stack's entries from usedCount_ upward are the free actors; those below it are leftovers
// that nobody may read as free. The actor joins the end of the active list but flies only once its
// caller launches it. Null when all are in use.
Actor* ActorManager::Alloc() {
    if (usedCount_ >= kActorCount) return nullptr;
    Actor* actor = freeStack_[usedCount_];
    if (actor == nullptr) return nullptr;  // before Setup
    ++usedCount_;
    Append(actor);
    return actor;
}

// The actor must be on the active list: Unlink takes null neighbours for the list's ends, so an
// unlinked one would wipe head and tail. The freed actor is the next one Alloc returns: with
// actors 0 and 1 in use, freeing 0 writes it to slot 1 and lowers the count to 1.
void ActorManager::Free(Actor* actor) {
    if (usedCount_ <= 0 || actor == nullptr) return;
    Unlink(actor);
    actor->Reset();
    freeStack_[--usedCount_] = actor;
}

void ActorManager::ClearActors(bool keepItemDrops) {
    Actor* actor = head_;
    while (actor != nullptr) {
        // Read before Free, which clears the actor's links.
        Actor* next = actor->next;
        if (!(keepItemDrops && actor->GetMotionMode() == kMotionItemDrop)) Free(actor);
        actor = next;
    }
}

int32_t ActorManager::CountFlying() const {
    int32_t count = 0;
    for (const Actor* a = head_; a != nullptr; a = a->next)
        if (a->GetState() == kStateFlying && a->GetMotionMode() != kMotionOrbit) ++count;
    return count;
}

void ActorManager::HandleMessage(const Message& message) {
    if (message.GetKind() == kMessageTrigger) {
        const auto& trigger = static_cast<const TriggerMessage&>(message);
        const uint32_t word = static_cast<uint32_t>(trigger.GetWord(0));
        // The word packs the category in its low half, read as signed, and the signal in its high
        // half: 0x00030001 is category 1, signal 3. Item drops survive this clearing, since their
        // end is what puts the fighter's item on the floor.
        if (static_cast<int16_t>(word & 0xFFFF) == kClearCategory && (word >> 16) == kClearSignal)
            ClearActors(true);
        return;
    }
    if (message.GetKind() == kMessageChara) {
        // A landed hit frees the orbits of the side that was hit. The message's own player word
        // names the attacker, so the side comes from the hit's receiver.
        const auto* hit = dynamic_cast<const Chara::AttackMessage*>(&message);
        if (hit == nullptr || hit->GetType() != kCharaMessageHit || hit->GetReceiver() != side_)
            return;
        for (Actor* a = head_; a != nullptr; a = a->next) {
            // An orbit that is already leaving or finished must not be released again.
            if (a->GetMotionMode() != kMotionOrbit || a->GetState() != kStateFlying) continue;
            a->ReleaseOrbit();
        }
    }
}

// The latch comes before the countdown. A stop counter with one frame left is thus still recorded
// as stopped at frame start, although IsFrozen is already false by the time Execute runs, and the
// motion step holds its physics for that frame.
void ActorManager::PreCollision(int32_t step) {
    for (Actor* a = head_; a != nullptr; a = a->next) a->BeginFrame();
    for (Actor* a = head_; a != nullptr; a = a->next) a->CountDown(step);
}

void ActorManager::Execute(int32_t step) {
    // The end check also runs for frozen actors. One that finishes here stays linked until the end
    // of Execute, so the loops can follow the list freely.
    for (Actor* a = head_; a != nullptr; a = a->next) {
        if (!a->IsFrozen()) a->Move(step);
        a->CheckEnd();
    }
    const Eva::EmCamera* camera = CurrentCamera();
    // Actors that the end check just finished get no further script step or object update. A
    // frozen actor skips its script but still updates its object.
    for (Actor* a = head_; a != nullptr; a = a->next)
        if (a->GetState() <= kStateLeaving) {
            if (!a->IsFrozen()) a->StepScript(step);
            a->UpdateObject(camera);
        }
    // Sweeping follows the scripts, so a box added by this frame's script gets its quad in the
    // same frame.
    for (auto& pool : pools_)
        for (BoxEntry* e = pool ? pool->GetHead() : nullptr; e != nullptr; e = e->next)
            if (e->state == kBoxLive) UpdateHitQuad(*e);
    // Finished actors go back only now, after every actor moved and every quad was swept.
    Actor* a = head_;
    while (a != nullptr) {
        Actor* next = a->next;
        if (a->GetState() == kStateFinished) Free(a);
        a = next;
    }
}

// Spans a box's quad from the owner's previous to its current position, so a fast projectile
// cannot pass through a target between frames. Boxes without an owner, and those held by the
// freeze, keep their last quad and direction.
void ActorManager::UpdateHitQuad(BoxEntry& entry) {
    Actor* owner = OwnerOf(entry);
    if (owner == nullptr) return;
    const Action::BoxRecord& r = entry.data->record;
    // Boxes flagged to move while frozen: bit 1 of the box flags.
    if (owner->IsFrozen() && (r.flags & kBoxMovesWhileFrozen) == 0) return;
    const float* p0 = owner->GetPreviousPosition();
    const float* p1 = owner->GetPosition();
    const bool mirrored = owner->GetFacing() == 1;
    // Corners run lower left, lower right, upper right, upper left. The trailing side takes the
    // previous position and the leading side the current one. Moving from x 1.0 to 1.2 with half
    // width 0.15 and no offset, the quad reaches from 0.85 to 1.35; mirrored flight from 1.2 to
    // 1.0 swaps the ends and covers the same span.
    const float* order[4] = {p0, p1, p1, p0};
    if (mirrored) {
        order[0] = p1;
        order[1] = p0;
        order[2] = p0;
        order[3] = p1;
    }
    const float ox = mirrored ? -r.offset[0] : r.offset[0];
    const float oy = r.offset[1];
    const float w = Extent(r.halfWidth);
    const float h = Extent(r.endExtension);
    const float dx[4] = {-w, +w, +w, -w};
    const float dy[4] = {-h, -h, +h, +h};
    float q[4][4];
    for (int c = 0; c < 4; ++c) {
        q[c][0] = order[c][0] + ox + dx[c];
        q[c][1] = order[c][1] + oy + dy[c];
        q[c][2] = order[c][2];
        q[c][3] = 1.0f;
    }
    entry.quad.Build(q);
    float v[4];
    owner->GetVelocity(v);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A resting actor has length 0; its zero velocity is stored undivided.
    for (int c = 0; c < 4; ++c) entry.data->direction[c] = length != 0.0f ? v[c] / length : v[c];
}

// ---- Snapshots ----

uint32_t ActorManager::CountBoxes() const {
    uint32_t count = 0;
    for (const auto& pool : pools_)
        for (const BoxEntry* e = pool ? pool->GetHead() : nullptr; e != nullptr; e = e->next)
            ++count;
    return count;
}

uint32_t ActorManager::GetMementoSize() {
    return static_cast<uint32_t>(Memento::ImageOffset() + CountBoxes() * sizeof(Action::BoxImage));
}

void ActorManager::ConstructMemento(void* memory) {
    auto* memento = new (memory) Memento();
    // Must match the count GetMementoSize used for this memory, so no box may be added or removed
    // between the two calls.
    memento->capacity = CountBoxes();
}

void ActorManager::DestroyMemento(void* memory) {
    static_cast<Memento*>(memory)->~Memento();
}

int32_t ActorManager::SaveMemento(Game::Memento* base, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(base);
    if (m == nullptr) return 0;
    for (int32_t n = 0; n < kActorCount; ++n) {
        // Actors are stored as indices, and the active ones in list order, because RestoreMemento
        // rebuilds the list by appending them in turn.
        m->freeStack[n] = IndexOf(freeStack_[n]);
        m->active[n] = -1;
    }
    int32_t k = 0;
    for (const Actor* a = head_; a != nullptr && k < kActorCount; a = a->next)
        m->active[k++] = IndexOf(a);
    m->usedCount = usedCount_;
    Action::BoxImage* images = m->Images();
    uint32_t saved = 0;
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p) {
        m->boxCounts[p] = 0;
        for (const BoxEntry* e = pools_[p] ? pools_[p]->GetHead() : nullptr;
             e != nullptr && saved < m->capacity; e = e->next) {
            Action::BoxImage& image = images[saved++];
            image.quad = e->quad;
            image.data = *e->data;
            image.state = e->state;
            image.ownerTag = e->ownerTag;
            ++m->boxCounts[p];
        }
    }
    return 1;
}

int32_t ActorManager::RestoreMemento(Game::Memento* base, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(base);
    if (m == nullptr) return 0;
    // Every actor loses its links first, since Append below sets them only for those active in the
    // snapshot.
    for (auto& actor : actors_)
        if (actor) actor->previous = actor->next = nullptr;
    head_ = tail_ = nullptr;
    for (int32_t n = 0; n < kActorCount; ++n) {
        const int32_t i = m->freeStack[n];
        freeStack_[n] = i >= 0 && i < kActorCount ? actors_[i].get() : nullptr;
        const int32_t a = m->active[n];
        if (a >= 0 && a < kActorCount && actors_[a]) Append(actors_[a].get());
    }
    usedCount_ = m->usedCount;
    const Action::BoxImage* images = m->Images();
    uint32_t read = 0;
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p) {
        CollisionPool* pool = pools_[p].get();
        if (pool != nullptr) pool->Reset();
        for (uint32_t i = 0; i < m->boxCounts[p]; ++i) {
            const Action::BoxImage& image = images[read++];
            BoxEntry* entry = pool != nullptr ? pool->Acquire() : nullptr;
            // The image was already counted as read, so a box that finds no place is dropped
            // without shifting the images of later pools.
            if (entry == nullptr) continue;
            entry->quad = image.quad;
            *entry->data = image.data;
            entry->state = image.state;
            entry->ownerTag = image.ownerTag;
        }
    }
    return 1;
}

// The memento's size depends on the boxes present now, so the store is asked for its slot at each
// save.
void ActorManager::SaveState(const GameMementoKey& key) {
    store_.Allocate(this, 1);
    store_.Store(key);
    for (auto& actor : actors_)
        if (actor) actor->SaveState(key);
}

void ActorManager::RestoreState(const GameMementoKey& key) {
    // An unknown key changes nothing, neither here nor in the actors. Otherwise the manager brings
    // back list and boxes, and the actors follow with their own words; their mementos hold no
    // boxes, so the restored pools stay as they are.
    if (store_.Find(key) == nullptr) return;
    store_.Restore(key);
    for (auto& actor : actors_)
        if (actor) actor->RestoreState(key);
}

}  // namespace Prelk::Game::Battle::Effect
