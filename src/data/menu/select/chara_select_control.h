// The character-select screen's control as the mode scenes drive it: the selection record the
// scene owns, the control's interface and its one implementation. Least form: nothing is drawn
// and no window opens; each side decides the fighter under its cursor with the decide button,
// and a player who may back out leaves with the cancel button.
#pragma once

#include <cstdint>

#include "data/menu/select/select_info.h"

namespace Prelk::Game::Menu {
class SoundPlayer;
class ICharacter;
}  // namespace Prelk::Game::Menu

namespace Prelk::GameEvents::CharaSelect {

class Control {
public:
    virtual ~Control() = default;
    virtual void Delete() = 0;
    virtual void Initialize(bool editionSelectable) = 0;
    virtual bool IsReady() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void PostUpdate() = 0;
    virtual int32_t GetState() = 0;
    // Whether the side's input is taken (a side that has not joined yet is not).
    virtual void SetPlayerActive(int32_t player, bool active) = 0;
    virtual bool IsPlayerActive(int32_t player) const = 0;
};

// The control of this edition.
class ControlDLC4 final : public Control {
public:
    ControlDLC4(SelectInfo* info, Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits);
    void Delete() override { delete this; }
    void Initialize(bool editionSelectable) override;
    bool IsReady() override;
    void Start() override;
    void Stop() override;
    void Update() override {}
    void Render() override {}
    void PostUpdate() override;
    int32_t GetState() override { return state_; }
    void SetPlayerActive(int32_t player, bool active) override;
    bool IsPlayerActive(int32_t player) const override;

    // The pad (0 or 1) a side is chosen with, -1 for a side driven remotely.
    int32_t SideController(int32_t side) const;
    Game::Menu::ICharacter* GetPortraits() const { return portraits_; }

private:
    void Decide(int32_t side);
    void Apply(int32_t side);
    bool TakesPart(int32_t side) const;

    SelectInfo* info_;
    Game::Menu::SoundPlayer* sound_;
    Game::Menu::ICharacter* portraits_;
    int32_t state_ = kStateLoading;
    bool decided_[2] = {};
    bool active_[2] = {true, true};
    bool editionSelectable_ = false;
    bool soundTaken_ = false;
    Game::CharaCustomData working_[2][Game::CharaCustomDataList::kFighters];
};

// Fills an empty fighter code with the side's default ("MAV" for player 0, "DEQ" for player 1)
// and makes the control; the caller deletes it with Delete.
Control* CreateControl(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                       Game::Menu::ICharacter* portraits);

}  // namespace Prelk::GameEvents::CharaSelect
