// Test support: one hash per frame of the battle's state. Each mementoable object of the running
// battle (the System, both fighters and their current action engines, the camera, both command
// recognisers, the training manager, the items, the effect actors) writes a fresh memento into
// scratch memory, and the bytes are hashed; beside them, word by word, what later frames read
// but a training snapshot leaves out on purpose: the shell's running words (the flow, the
// generator, the overlay, stop and pause words), the game manager, the network unit and the
// computer opponent. Two battles fed the same inputs must give the same hashes frame by frame.
// Pointers inside mementos name heap objects of one battle, so a word that holds a heap address
// counts only as "some object" (null stays null); everything else counts bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "battle/base/memento.h"
#include "battle/base/unit.h"
#include "battle/com/com_sequence.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_impl.h"
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_unit.h"
#include "battle/fighter/item.h"
#include "battle/input/command_unit.h"
#include "battle/input/network_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/training_manager.h"
#include "battle/view/camera_unit.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/stage/stage_unit.h"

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
    uint64_t effects[2] = {};  // each side's effect and projectile actors
    uint64_t stageCollisions = 0;  // the stage's collision bodies and their hit marks
    // What runs on through a restore.
    uint64_t running = 0;  // the shell's words outside its snapshot, the flow's among them
    uint64_t gameManager = 0;
    uint64_t network = 0;  // the live input's path: the network unit and the command unit's words
    uint64_t com = 0;
    uint64_t stage = 0;  // the stage unit's areas, floor, turn area, slope and clear state

    uint64_t Combined() const {
        StateHasher h;
        for (uint64_t v : {system, fighters[0], fighters[1], engines[0], engines[1],
                           recognisers[0], recognisers[1], camera, training, items, effects[0],
                           effects[1], stageCollisions, running, gameManager, network, com,
                           stage})
            h.Word(v);
        return h.Value();
    }
    friend bool operator==(const BattleStateHash&, const BattleStateHash&) = default;

    // Only what the training snapshot holds (the rest zero).
    BattleStateHash SnapshotPart() const {
        BattleStateHash part = *this;
        part.running = part.gameManager = part.network = part.com = part.stage = 0;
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
                 actor = actor->next) {
                // The held sound counts as empty or playing, as a fighter's sounds do. The actor
                // object on show is the visual-effects unit's, which stays out of the state: its
                // handle depends on when the effect's model finished loading.
                Sound::Handle& held = actor->Words().heldSound;
                const Sound::Handle kept = held;
                if (!held.IsEmpty()) held.voice = 0;
                int32_t& object = actor->Words().objectHandle;
                const int32_t keptObject = object;
                object = -1;
                uint64_t own = 0;
                uint64_t engine = 0;
                HashFighter(*actor, &own, &engine);
                held = kept;
                object = keptObject;
                h.Word(own);
                h.Word(engine);
            }
            // The side's collision pools: the projectiles' attack bodies.
            if (Effect::ActorManager* manager = effects->GetManager(side))
                h.Word(HashMementoable(*manager));
            hash.effects[side] = h.Value();
        }
    return hash;
}

}  // namespace Prelk::Game::Battle::Testing
