// The battle unit interface and the unit index table. Units never hold pointers to each other:
// each reaches a sibling by its index through the battle system and tells the others about
// events through the message hub.
#pragma once

#include <cstdint>

#include "battle/base/memento.h"
#include "battle/base/message_hub.h"

namespace Prelk::Game {
struct BattleSetup;
}

namespace Prelk::Game::Battle {

enum UnitIndex : int32_t {
    kUnitChara = 0,    // Chara::Unit, the fighters
    kUnitStage = 1,    // Stage::Unit
    kUnitVfx = 2,      // Vfx::Unit
    kUnitHud = 3,      // Hud::Unit
    kUnitCamera = 4,   // Camera::Unit
    kUnitLight = 5,    // Light::Unit
    kUnitSound = 6,    // Sound::Unit
    kUnitEffect = 7,   // Effect::Unit
    kUnitCommand = 8,  // Command::Unit
    kUnitNetwork = 9,  // Network::Unit
    kUnitCom = 10,     // Com::Unit, the computer opponent
    kUnitPause = 11,   // Pause::Unit
    kUnitCount = 12,
};

class IUnit : public IMessageReceivable {
public:
    IUnit() = default;
    IUnit(const IUnit&) = delete;
    IUnit& operator=(const IUnit&) = delete;

    // Ignores every message.
    void Receive(const Message&) override {}
    // Leaves its hub before anything else of the unit goes, so a destroyed unit is never called.
    ~IUnit() override;
    // Deletes the unit.
    virtual void Destroy() { delete this; }
    // Right after creation, with the battle's working set-up.
    virtual void Init(const BattleSetup&) {}
    // Once the loaders report their data ready.
    virtual void BindResources(const BattleSetup&) {}
    virtual bool IsReady() { return true; }
    // The unit adds its named tasks to the two battle task lists when the first round starts.
    virtual void RegisterTasks() {}
    virtual void UnregisterTasks() {}
    virtual void Terminate() {}
    virtual void PrepareExit() { Terminate(); }
    virtual bool IsExitReady() { return true; }
    virtual void Hook() {}

    MessageHub* GetHub() const { return hub_; }
    // Leaves the hub it is registered with (if any) and joins this one at the end.
    void MoveToHub(MessageHub* hub);

private:
    MessageHub* hub_ = nullptr;
};

// Units whose state training saves with the battle (fighters, effects, visual effects,
// commands, HUD, camera) keep one snapshot under the training key.
class ISnapshotUnit {
public:
    virtual ~ISnapshotUnit() = default;
    virtual int32_t PushMemento(const GameMementoKey& key) = 0;
    virtual int32_t PopMemento(const GameMementoKey& key) = 0;
    virtual bool HasMemento(const GameMementoKey& key) const = 0;
};

// The HUD unit's answer to the flow and the referee: whether what it shows (a finish, an
// announcement, a result) has played out. A HUD unit without it is always ready.
class IHudReadiness {
public:
    virtual ~IHudReadiness() = default;
    virtual bool IsHudReady() const = 0;
    // The second query: whether the result display lets the battle go on.
    virtual bool IsHudResultFinished() const { return true; }
};

// The snapshot of the units' least forms: it remembers only the key it was taken under.
class KeyedSnapshot : public ISnapshotUnit {
public:
    int32_t PushMemento(const GameMementoKey& key) override {
        saved_ = true;
        key_ = key;
        return 1;
    }
    int32_t PopMemento(const GameMementoKey& key) override { return HasMemento(key) ? 1 : 0; }
    bool HasMemento(const GameMementoKey& key) const override { return saved_ && key_ == key; }

private:
    bool saved_ = false;
    GameMementoKey key_;
};

}  // namespace Prelk::Game::Battle
