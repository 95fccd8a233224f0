// Test support: one hash per frame of the battle's state. Each mementoable object of the running
// battle (the System, both fighters and their current action engines, the camera, both command
// recognisers, the training manager, the items, the effect actors) writes a fresh memento into
// scratch memory, and the bytes are hashed; the visual-effects unit's running effects and colour
// fades, which its own snapshot holds, are hashed word by word. Beside them, word by word, what
// later frames read but a training snapshot leaves out on purpose: the shell's running words
// (the flow, the generator, the overlay, stop and pause words), the game manager, the network
// unit, the computer opponent, the visual-effects unit's periodic signals and pose overlays, the
// HUD's readiness and the sound unit's words. Two battles fed the same inputs must give the same
// hashes frame by frame.
// Pointers inside mementos name heap objects of one battle, so a word that holds a heap address
// counts only as "some object" (null stays null); everything else counts bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "battle/base/memento.h"
#include "battle/base/unit.h"
#include "battle/com/com_sequence.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_impl.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/input/command_unit.h"
#include "battle/input/network_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/training_manager.h"
#include "battle/view/camera_unit.h"
#include "battle/action/collision_pool.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/effect/effect_manager.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/sound_unit.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_object.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_trace_container.h"
#include "battle/world/vfx/vfx_unit.h"

namespace Prelk::Game::Battle::Testing {

// FNV-1a over 64-bit words, so that one word's bits always land together.
class StateHasher {
public:
    void Word(uint64_t w) {
        for (int i = 0; i < 8; ++i) {
            value_ ^= (w >> (8 * i)) & 0xFFu;
            value_ *= 0x100000001B3ull;
        }
    }
    // Whole bytes; every aligned 8-byte word that looks like a user-space heap or mapping
    // address (upper half 0x5000 to 0x7FFF, which no small integer pair or normal float pair
    // reaches) hashes as one marker.
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t w = 0;
            std::memcpy(&w, p + i, 8);
            const uint64_t high = w >> 32;
            Word(high >= 0x5000 && high < 0x8000 ? kPointerMark : w);
        }
        uint64_t rest = 0;
        std::memcpy(&rest, p + i, size - i);
        Word(rest);
    }
    // A signed word as the unsigned word it is.
    void operator()(int32_t w) { Word(static_cast<uint32_t>(w)); }
    // A float by its bits.
    void Float(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        Word(bits);
    }
    uint64_t Value() const { return value_; }

    static constexpr uint64_t kPointerMark = 0x5EEDBEEFCAFEF00Dull;

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

// The key the hash saves under; the stores keep their own keys (nothing is stored).
inline constexpr GameMementoKey kHashMementoKey{0x4A54, 0x4A54};

// One memento of the object in zeroed scratch memory, hashed; 0 when it has none.
inline uint64_t HashMementoable(IMementoable& object) {
    const uint32_t size = object.GetMementoSize();
    if (size == 0) return 0;
    void* memory = ::operator new (size, std::align_val_t{16});
    std::memset(memory, 0, size);
    object.ConstructMemento(memory);
    StateHasher hasher;
    if (object.SaveMemento(static_cast<Memento*>(memory), kHashMementoKey) != 0)
        hasher.Bytes(memory, size);
    object.DestroyMemento(memory);
    ::operator delete (memory, std::align_val_t{16});
    return hasher.Value();
}

// An actor that plays action scripts and its current engine. The action actor's own save also
// stores its engine under the key in the engine's one-slot store, which would replace a
// training snapshot, so the engine is unhooked for the actor's part and hashed on its own.
inline void HashFighter(Action::Actor& actor, uint64_t* fighter, uint64_t* engine) {
    Action::IEngine* current = actor.GetEngine();
    actor.SetEngine(nullptr);
    *fighter = HashMementoable(actor);
    actor.SetEngine(current);
    auto* object = dynamic_cast<Action::Engine*>(current);
    *engine = object != nullptr ? HashMementoable(*object) : 0;
}

// A collision pool's boxes in use, field by field: its entries hold pointers, whose values
// differ from battle to battle, so its bytes are not hashed.
inline uint64_t HashCollisionPool(const CollisionPool& pool) {
    StateHasher h;
    h.Word(static_cast<uint64_t>(pool.GetUsedCount()));
    for (const BoxEntry* e = pool.GetHead(); e != nullptr; e = e->next) {
        h.Word(static_cast<uint64_t>(e->state));
        h.Word(e->ownerTag);
        for (const auto& corner : e->quad.corners)
            for (float v : corner) h.Float(v);
        if (const BoxData* d = e->data) {
            for (float v : d->direction) h.Float(v);
            h.Word(static_cast<uint64_t>(static_cast<uint32_t>(d->key)));
            h.Word(static_cast<uint64_t>(static_cast<uint32_t>(d->attribute)));
            h.Word(static_cast<uint64_t>(static_cast<uint32_t>(d->isNew)));
            for (int32_t w : d->further) h.Word(static_cast<uint64_t>(static_cast<uint32_t>(w)));
            h.Word(static_cast<uint64_t>(d->actor != nullptr ? d->actor->GetPlayerIndex() + 1 : 0));
        }
    }
    return h.Value();
}

// An effect actor, field by field and through its action engine: its snapshot's bytes carry
// its boxes' pointers and the battle set-up's address. The held sound counts as empty or
// playing, as a fighter's sounds do; the actor object on show is the visual-effects unit's,
// which stays out of the state: its handle depends on when the effect's model finished loading.
inline uint64_t HashEffectActor(Effect::Actor& actor) {
    StateHasher h;
    const Effect::ActorWords& w = actor.GetWords();
    for (int32_t v : {w.state, w.motionMode, w.motionParameter, w.side, w.launchingPlayer,
                      w.endCode, w.hitFlag, w.orbitTimer, w.hitSoundMode, w.hitSoundCue,
                      w.cueSheet, w.launch.player, w.launch.facing, w.launch.action,
                      w.launch.mode, w.objectNumber, w.animationIndex, w.animationFrame,
                      w.signalBase, w.heldSound.IsEmpty() ? 0 : 1, actor.GetCurrentAction(),
                      actor.GetCurrentFrame(), actor.IsFrozen() ? 1 : 0})
        h.Word(static_cast<uint64_t>(static_cast<uint32_t>(v)));
    for (float v : w.launch.position) h.Float(v);
    float velocity[4] = {};
    actor.GetVelocity(velocity);
    for (int i = 0; i < 4; ++i) {
        h.Float(actor.GetPosition()[i]);
        h.Float(actor.GetPreviousPosition()[i]);
        h.Float(velocity[i]);
    }
    auto* engine = dynamic_cast<Action::Engine*>(actor.GetEngine());
    h.Word(engine != nullptr ? HashMementoable(*engine) : 0);
    return h.Value();
}

// The game manager's round state, word by word through its answers, since its bytes include
// padding.
inline uint64_t HashGameManager(const GameManager& gm) {
    StateHasher h;
    for (int32_t side = 0; side < kSideCount; ++side) {
        for (int32_t word = 0; word < kSideWords; ++word)
            h.Word(static_cast<uint32_t>(gm.GetSideWord(side, word)));
        if (const int32_t* bonus = gm.GetBonusBlock(side))
            for (int32_t word = 0; word < kBonusWords; ++word)
                h.Word(static_cast<uint32_t>(bonus[word]));
    }
    for (int32_t v :
         {gm.GetBattleCounter(), gm.GetMatchWinner(), gm.GetRoundWinner(), gm.GetFinishKind(),
          gm.GetRoundFlags(), gm.GetRoundNumber(), gm.GetRoundCount(), gm.GetBattleTime(),
          gm.GetRoundTime(), gm.GetRemainingTime(), gm.GetRealTime(), gm.GetResultValue(),
          gm.GetBossCounter(), gm.GetAnnouncementCount(), gm.GetLastResultSent(),
          static_cast<int32_t>(gm.IsDrawGame()), static_cast<int32_t>(gm.IsFinalRound()),
          static_cast<int32_t>(gm.IsLastRound())})
        h.Word(static_cast<uint32_t>(v));
    return h.Value();
}

// A fighter as HashFighter hashes it, with its sound handles counted only as empty or playing:
// the sound unit numbers its voices on from battle to battle, so the numbers name sounds as
// pointers name objects.
inline void HashCharaFighter(Chara::Actor& actor, uint64_t* fighter, uint64_t* engine) {
    Chara::ActorFields& f = actor.Fields();
    Sound::Handle* handles[3] = {&f.voiceHandle, &f.heldSoundHandle, &f.dizzySoundHandle};
    Sound::Handle kept[3];
    for (int i = 0; i < 3; ++i) {
        kept[i] = *handles[i];
        if (!handles[i]->IsEmpty()) handles[i]->voice = 0;
    }
    HashFighter(actor, fighter, engine);
    for (int i = 0; i < 3; ++i) *handles[i] = kept[i];
}

// One running visual effect, field by field (its request and memento have padding): what it
// plays, where, how fast and how far it is, with its owner and record counted only as present.
inline void HashVfxEffect(StateHasher& h, const Vfx::Effect& effect) {
    h.Word(effect.GetResourceId());
    h.Word(effect.GetFlags());
    h(effect.GetTimelineKind());
    h(effect.GetSpeed());
    for (int32_t i = 0; i < 4; ++i) h.Float(effect.GetScale()[i]);
    h.Bytes(&effect.GetMatrix(), sizeof(Eva::EmMatrix));
    h.Bytes(&effect.GetPreviousMatrix(), sizeof(Eva::EmMatrix));
    h(effect.IsFirstFrame() ? 1 : 0);
    h(effect.IsVisible());
    h.Float(effect.GetScreenOffset());
    h(effect.GetRecord() != nullptr ? 1 : 0);
    h(effect.GetLight() != nullptr ? 1 : 0);
    const Vfx::SpawnRequest& r = effect.GetRequest();
    for (int32_t i = 0; i < 4; ++i) h.Float(r.position[i]);
    for (int32_t i = 0; i < 4; ++i) h.Float(r.direction[i]);
    for (int32_t v : {r.ownerPlayer, r.resourcePlayer, r.ownerSide, r.ownerFighter, r.attachment,
                      r.owner != nullptr ? 1 : 0, static_cast<int32_t>(r.word0),
                      static_cast<int32_t>(r.word1), r.word})
        h(v);
}

// The visual-effects unit's state that its training snapshot holds: the running objects,
// particles and traces of its containers and both players' colour fades, which the fighters
// read for their tint. The effect actors' objects are left out: they show the effect unit's
// projectiles (hashed with those), and their slots depend on when a model finished loading.
inline uint64_t HashVfxEffects(Vfx::Unit& vfx) {
    StateHasher h;
    if (Vfx::ObjectContainer* objects = vfx.GetObjectContainer()) {
        h.Word(objects->GetActiveCount());
        h.Word(objects->GetCursor());
        for (uint32_t slot = 0; slot < objects->GetCapacity(); ++slot)
            if (const Vfx::Object* object = objects->GetObject(static_cast<int32_t>(slot))) {
                h.Word(slot);
                HashVfxEffect(h, *object);
                for (int32_t v : {object->GetAnimationIndex(), object->GetAnimationFrame(),
                                  object->GetLifeClock(), object->GetLifeLength()})
                    h(v);
            }
    }
    if (const Vfx::ParticleContainer* particles = vfx.GetParticleContainer()) {
        h.Word(particles->GetCursor());
        for (const Vfx::Particle* p = particles->GetFirst(); p != nullptr;
             p = particles->GetNext(p)) {
            HashVfxEffect(h, *p);
            h(p->GetElapsed());
        }
    }
    if (const auto* traces = dynamic_cast<const Vfx::TraceContainer*>(
            vfx.GetContainer(static_cast<uint32_t>(Vfx::kElementTrace)))) {
        h.Word(traces->GetCursor());
        for (const Vfx::Trace* t = traces->GetFirst(); t != nullptr; t = traces->GetNext(t)) {
            HashVfxEffect(h, *t);
            h(t->GetLifetime());
            h(t->GetElapsed());
        }
    }
    for (int32_t player = 0; player < Vfx::kColorFadePlayers; ++player) {
        const Vfx::ColorFade* fade = Vfx::ColorFadeUnit::GetInstance()->Get(player);
        if (fade == nullptr) continue;
        h.Word(fade->GetEntries().size());
        for (const Vfx::ColorFadeEntry& e : fade->GetEntries()) {
            h(e.block != nullptr ? 1 : 0);
            h.Word(e.flags);
            for (const auto& colour : e.colors)
                for (float c : colour) h.Float(c);
            for (int32_t v : {static_cast<int32_t>(e.retriggers), static_cast<int32_t>(e.key),
                              e.time, e.speed, e.firstFrame})
                h(v);
        }
    }
    return h.Value();
}

// The visual-effects unit's words that run on through a restore: each side's periodic signal
// clock and pose overlay, the system event and the draw mask.
inline uint64_t HashVfxWords(const Vfx::Unit& vfx) {
    StateHasher h;
    for (int32_t side = 0; side < 2; ++side) {
        const Vfx::Unit::SideState& s = vfx.GetSide(side);
        for (int32_t v : {s.periodic, s.overlayElapsed, s.overlayDuration, s.overlayValue}) h(v);
    }
    h(vfx.IsSystemEventActive() ? 1 : 0);
    h.Word(vfx.GetDrawMask());
    return h.Value();
}

// What the battle's flow waits on in the HUD (the announcement seen out, the result shown and
// finished) and what stands behind it: the announcement playing and those queued; and the
// cockpit's shown vitality and combo gauges, which ease on from frame to frame.
inline uint64_t HashHud(Hud::Unit& hud) {
    StateHasher h;
    h(hud.IsHudReady() ? 1 : 0);
    h(hud.IsHudResultFinished() ? 1 : 0);
    h(hud.IsResultShowing() ? 1 : 0);
    h(hud.IsDrawn() ? 1 : 0);
    if (const Hud::Announce::Unit* announce = hud.GetAnnounce())
        if (const Hud::Announce::View* view = announce->GetAnnounceView()) {
            h(view->IsPlaying() ? 1 : 0);
            h.Word(view->GetWaitingCount());
        }
    // The cockpit's bars ease toward the fighters' values frame by frame.
    for (int32_t player = 0; player < 2; ++player) {
        float shown = -1.0f;
        h.Float(Hud::GetShownVitality(player, &shown) ? shown : -1.0f);
        h.Float(Hud::GetShownRevenge(player, &shown) ? shown : -1.0f);
    }
    return h.Value();
}

// The sound unit's words that later frames act on: its mode, the pause and stop flags, the
// restriction, the state word the snapshot keeps, the music tension, the last system sound, and
// the referee's two held voices (a new cue stops the held one). Its voices are numbered afresh
// in each battle, so a held voice counts by its kind and number.
inline uint64_t HashSound(const Sound::Unit& sound) {
    StateHasher h;
    for (int32_t v :
         {sound.GetSoundMode(), sound.GetPauseFlags(), sound.IsRestricted() ? 1 : 0,
          static_cast<int32_t>(sound.GetStopFlags()), sound.GetStateWord(), sound.GetMusicTension(),
          sound.GetLastSystemSound(), sound.GetFirstLocalFighter()})
        h(v);
    for (int32_t channel = 0; channel < 2; ++channel) {
        const Sound::Handle held = sound.GetCueHandle(channel);
        h(held.kind);
        h(held.voice);
    }
    return h.Value();
}

// The hashes of one frame, object by object, so a failure names what went apart first.
struct BattleStateHash {
    // What the training snapshot holds.
    uint64_t system = 0;
    uint64_t fighters[2] = {};
    uint64_t engines[2] = {};
    uint64_t recognisers[2] = {};
    uint64_t camera = 0;
    uint64_t training = 0;
    uint64_t items = 0;
    uint64_t effects[2] = {};      // each side's effect and projectile actors
    uint64_t stageCollisions = 0;  // the stage's collision bodies and their hit marks
    uint64_t vfx = 0;              // the visual effects running and the colour fades
    // What runs on through a restore.
    uint64_t running = 0;  // the shell's words outside its snapshot, the flow's among them
    uint64_t gameManager = 0;
    uint64_t network = 0;  // the live input's path: the network unit and the command unit's words
    uint64_t com = 0;
    uint64_t stage = 0;     // the stage unit's areas, floor, turn area, slope and clear state
    uint64_t vfxWords = 0;  // the visual-effects unit's periodic clocks, overlays and masks
    uint64_t hud = 0;       // the HUD's readiness and the announcements behind it
    uint64_t sound = 0;     // the sound unit's words and the referee's held voices

    uint64_t Combined() const {
        StateHasher h;
        for (uint64_t v : {system,
                           fighters[0],
                           fighters[1],
                           engines[0],
                           engines[1],
                           recognisers[0],
                           recognisers[1],
                           camera,
                           training,
                           items,
                           effects[0],
                           effects[1],
                           stageCollisions,
                           running,
                           gameManager,
                           network,
                           com,
                           stage,
                           vfx,
                           vfxWords,
                           hud,
                           sound})
            h.Word(v);
        return h.Value();
    }
    friend bool operator==(const BattleStateHash&, const BattleStateHash&) = default;

    // Only what the training snapshot holds (the rest zero).
    BattleStateHash SnapshotPart() const {
        BattleStateHash part = *this;
        part.running = part.gameManager = part.network = part.com = part.stage = 0;
        part.vfxWords = part.hud = part.sound = 0;
        return part;
    }
    // Without the live input's path, which carries the pads' words before a played-back replay
    // replaces them (and delivers them a frame sooner than the recorded battle did).
    BattleStateHash WithoutNetwork() const {
        BattleStateHash part = *this;
        part.network = 0;
        return part;
    }

    // The objects whose hashes differ from `other`'s.
    std::string Differences(const BattleStateHash& other) const {
        std::ostringstream out;
        const auto note = [&out](const char* name, uint64_t a, uint64_t b) {
            if (a != b) out << name << ' ';
        };
        note("system", system, other.system);
        note("fighter0", fighters[0], other.fighters[0]);
        note("fighter1", fighters[1], other.fighters[1]);
        note("engine0", engines[0], other.engines[0]);
        note("engine1", engines[1], other.engines[1]);
        note("recogniser0", recognisers[0], other.recognisers[0]);
        note("recogniser1", recognisers[1], other.recognisers[1]);
        note("camera", camera, other.camera);
        note("training", training, other.training);
        note("items", items, other.items);
        note("effects0", effects[0], other.effects[0]);
        note("effects1", effects[1], other.effects[1]);
        note("stageCollisions", stageCollisions, other.stageCollisions);
        note("running", running, other.running);
        note("gameManager", gameManager, other.gameManager);
        note("network", network, other.network);
        note("com", com, other.com);
        note("stage", stage, other.stage);
        note("vfx", vfx, other.vfx);
        note("vfxWords", vfxWords, other.vfxWords);
        note("hud", hud, other.hud);
        note("sound", sound, other.sound);
        return out.str();
    }
};

// The running battle's state now (between frames: no job may be running).
inline BattleStateHash HashBattleState() {
    BattleStateHash hash;
    System* system = System::GetInstance();
    hash.system = HashMementoable(*system);
    {
        StateHasher h;
        system->VisitRunningWords(h);
        hash.running = h.Value();
    }
    if (const GameManager* gm = system->GetGameManager()) hash.gameManager = HashGameManager(*gm);
    {
        StateHasher h;
        if (auto* network = dynamic_cast<Network::Unit*>(system->GetUnit(kUnitNetwork)))
            network->VisitStateWords(h);
        if (auto* commands = dynamic_cast<Command::Unit*>(system->GetUnit(kUnitCommand)))
            commands->VisitStateWords(h);
        hash.network = h.Value();
    }
    if (auto* com = dynamic_cast<Com::Unit*>(system->GetUnit(kUnitCom))) {
        StateHasher h;
        h(com->GetRandomSeed());
        for (int32_t side = 0; side < 2; ++side)
            if (const Com::Sequence* sequence = com->GetComSequence(side)) {
                // Every field is a 32-bit word, so the record has no padding.
                static_assert(sizeof(Com::SequenceState) % 4 == 0);
                h.Bytes(&sequence->GetState(), sizeof(Com::SequenceState));
            }
        hash.com = h.Value();
    }
    if (auto* chara = dynamic_cast<Chara::Unit*>(system->GetUnit(kUnitChara))) {
        for (int32_t side = 0; side < 2; ++side)
            if (Chara::Actor* actor = chara->GetFighter(side))
                HashCharaFighter(*actor, &hash.fighters[side], &hash.engines[side]);
        if (Chara::ItemCollection* items = chara->GetItemCollection()) {
            StateHasher h;
            for (int32_t i = 0; i < items->GetCount(); ++i)
                if (Chara::impl::Item* item = items->GetItem(i)) h.Word(HashMementoable(*item));
            hash.items = h.Value();
        }
    }
    if (auto* commands = dynamic_cast<Command::Unit*>(system->GetUnit(kUnitCommand)))
        for (int32_t side = 0; side < 2; ++side)
            if (Command::CommandImpl* recogniser = commands->GetRecogniser(side))
                hash.recognisers[side] = HashMementoable(*recogniser);
    if (auto* camera = dynamic_cast<Camera::Unit*>(system->GetUnit(kUnitCamera)))
        hash.camera = HashMementoable(*camera);
    hash.training = HashMementoable(*Training::Manager::GetInstance());
    if (const auto* stage = dynamic_cast<const Stage::Unit*>(system->GetUnit(kUnitStage))) {
        StateHasher h;
        stage->VisitStateWords(h);
        hash.stage = h.Value();
        StateHasher collisions;
        stage->VisitCollisionWords(collisions);
        hash.stageCollisions = collisions.Value();
    }
    if (auto* effects = dynamic_cast<Effect::Unit*>(system->GetUnit(kUnitEffect)))
        for (int32_t side = 0; side < 2; ++side) {
            StateHasher h;
            for (Effect::Actor* actor = effects->GetFirstActor(side); actor != nullptr;
                 actor = actor->next)
                h.Word(HashEffectActor(*actor));
            // The side's collision pools: the projectiles' attack bodies.
            if (Effect::ActorManager* manager = effects->GetManager(side))
                for (int32_t pool = 0; pool < Action::kBoxPoolCount; ++pool)
                    if (const CollisionPool* p = manager->GetCollisionPool(pool))
                        h.Word(HashCollisionPool(*p));
            hash.effects[side] = h.Value();
        }
    if (auto* vfx = dynamic_cast<Vfx::Unit*>(system->GetUnit(kUnitVfx))) {
        hash.vfx = HashVfxEffects(*vfx);
        hash.vfxWords = HashVfxWords(*vfx);
    }
    if (auto* hud = dynamic_cast<Hud::Unit*>(system->GetUnit(kUnitHud))) hash.hud = HashHud(*hud);
    if (const auto* sound = dynamic_cast<const Sound::Unit*>(system->GetUnit(kUnitSound)))
        hash.sound = HashSound(*sound);
    return hash;
}

// The first frame whose hashes differ, with the objects that went apart; empty when equal.
inline std::string FirstDifference(const std::vector<BattleStateHash>& a,
                                   const std::vector<BattleStateHash>& b) {
    if (a.size() != b.size())
        return "frame counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t f = 0; f < a.size(); ++f)
        if (!(a[f] == b[f])) return "frame " + std::to_string(f) + ": " + a[f].Differences(b[f]);
    return {};
}

}  // namespace Prelk::Game::Battle::Testing
