// The battle HUD (battle unit 3). It draws nothing itself: it picks up to eight sub-units from
// the set-up when the battle is initialised (cockpit, announcements, notices, cursors, results,
// continue count, subtitles, training display) and hands each of them every call of the unit
// life cycle and every battle message, in creation order.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/base/memento.h"
#include "battle/base/unit.h"
#include "battle/view/world_links.h"

namespace Prelk::Game::Battle::Hud {

namespace Cockpit {
class Unit;
}
namespace Notice {
class Unit;
}
namespace Announce {
class Unit;
}
namespace Cursor {
class Unit;
}
namespace Result {
class Unit;
}
namespace Continue {
class Unit;
}
namespace Subtitle {
class Unit;
}
namespace Training {
class Unit;
}
struct SetupView;

// The HUD unit's own operations after those of every battle unit.
class IUnit : public Battle::IUnit {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsAnnounceFinished() = 0;
    virtual bool IsResultShowing() = 0;
    virtual bool IsResultFinished() = 0;
    // A training snapshot is taken or restored under the key.
    virtual void SaveMemento(const GameMementoKey& key) = 0;
    virtual void RestoreMemento(const GameMementoKey& key) = 0;
};

// Which sub-units a battle gets, in creation order (the order of every call and message).
enum class SubUnitKind : int32_t {
    Cockpit,
    Notice,
    Announce,
    Cursor,
    Result,
    Continue,
    Subtitle,
    Training,
};
// Writes the kinds into `out` (room for eight) and answers their count.
int32_t ChooseSubUnits(const SetupView& setup, SubUnitKind* out);

class Unit final : public IUnit, public IHudWorldLink, public IHudReadiness, public ISnapshotUnit {
public:
    static Battle::IUnit* Create();
    ~Unit() override;

    void Receive(const Message& message) override;
    void Init(const BattleSetup& setup) override;
    void BindResources(const BattleSetup& setup) override;
    bool IsReady() override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    void SetVisible(bool visible) override;
    bool IsAnnounceFinished() override;
    bool IsResultShowing() override;
    bool IsResultFinished() override;
    void SaveMemento(const GameMementoKey& key) override;
    void RestoreMemento(const GameMementoKey& key) override;

    // What the battle core's views of unit 3 ask.
    void SetDrawSwitch(bool on) override { SetVisible(on); }
    bool IsHudReady() const override;
    bool IsHudResultFinished() const override;
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;
    bool HasMemento(const GameMementoKey& key) const override;

    // The last visibility switch (shown until told otherwise).
    bool IsDrawn() const { return drawn_; }
    const std::vector<Battle::IUnit*>& GetSubUnits() const { return subUnits_; }
    Cockpit::Unit* GetCockpit() const { return cockpit_; }
    Notice::Unit* GetNotice() const { return notice_; }
    Announce::Unit* GetAnnounce() const { return announce_; }
    Cursor::Unit* GetCursor() const { return cursor_; }
    Result::Unit* GetResult() const { return result_; }
    Continue::Unit* GetContinue() const { return continue_; }
    Subtitle::Unit* GetSubtitle() const { return subtitle_; }
    Training::Unit* GetTraining() const { return training_; }

private:
    Unit();
    void DeleteSubUnits();

    std::vector<Battle::IUnit*> subUnits_;
    Cockpit::Unit* cockpit_ = nullptr;
    Notice::Unit* notice_ = nullptr;
    Announce::Unit* announce_ = nullptr;
    Cursor::Unit* cursor_ = nullptr;
    Result::Unit* result_ = nullptr;
    Continue::Unit* continue_ = nullptr;
    Subtitle::Unit* subtitle_ = nullptr;
    Training::Unit* training_ = nullptr;
    bool drawn_ = true;
    bool saved_ = false;
    GameMementoKey savedKey_;
};

// The vitality the running battle's cockpit shows for player 0 or 1 (the eased value, 0..1);
// false without a battle, a cockpit view or that player.
bool GetShownVitality(int32_t player, float* out);
// The zoruv combo gauge's target in the running battle's cockpit for player 0 or 1 (0..1, the
// value the fighter last reported); false without a battle, a cockpit view or that player.
bool GetShownRevenge(int32_t player, float* out);

}  // namespace Prelk::Game::Battle::Hud
