// The calling scene's battle mode rule (the set-up's `ModeRule`) and the wrapper through which
// the battle consults it, which answers for a missing rule.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

class IModeRule {
public:
    virtual ~IModeRule() = default;
    virtual void SetPaused(int32_t flag) = 0;
    virtual void SetSideActive(int32_t side, int32_t flag) = 0;
    virtual void OnSideDefeated(int32_t side) = 0;
    virtual void OnContinueAccepted(int32_t side) = 0;
    virtual void OnSideOut(int32_t side) = 0;
    virtual void OnGameOver(int32_t side) = 0;
    virtual void OnRematch() = 0;
    virtual void OnMatchDecided(int32_t a, int32_t b, int32_t winner) = 0;
    virtual int32_t GetContinueState(int32_t side) = 0;
    virtual int32_t GetContinueAnswer(int32_t side) = 0;
    virtual int32_t GetContinueTime(int32_t side) = 0;
};

class ModeRuleWrapper final : public IModeRule {
public:
    explicit ModeRuleWrapper(IModeRule* rule) : rule_(rule) {}
    IModeRule* GetRule() const { return rule_; }

    void SetPaused(int32_t flag) override {
        if (rule_ != nullptr) rule_->SetPaused(flag);
    }
    void SetSideActive(int32_t side, int32_t flag) override {
        if (rule_ != nullptr) rule_->SetSideActive(side, flag);
    }
    void OnSideDefeated(int32_t side) override {
        if (rule_ != nullptr) rule_->OnSideDefeated(side);
    }
    void OnContinueAccepted(int32_t side) override {
        if (rule_ != nullptr) rule_->OnContinueAccepted(side);
    }
    void OnSideOut(int32_t side) override {
        if (rule_ != nullptr) rule_->OnSideOut(side);
    }
    void OnGameOver(int32_t side) override {
        if (rule_ != nullptr) rule_->OnGameOver(side);
    }
    void OnRematch() override {
        if (rule_ != nullptr) rule_->OnRematch();
    }
    void OnMatchDecided(int32_t a, int32_t b, int32_t winner) override {
        if (rule_ != nullptr) rule_->OnMatchDecided(a, b, winner);
    }
    int32_t GetContinueState(int32_t side) override {
        return rule_ != nullptr ? rule_->GetContinueState(side) : 3;
    }
    int32_t GetContinueAnswer(int32_t side) override {
        return rule_ != nullptr ? rule_->GetContinueAnswer(side) : 2;
    }
    int32_t GetContinueTime(int32_t side) override {
        return rule_ != nullptr ? rule_->GetContinueTime(side) : 0;
    }

private:
    IModeRule* rule_;
};

// What the calling scene hears of each side when a match is decided (the set-up's
// `ResultListener`): whether it was the final round, word 21 of the side's result block, the
// side's 72 battle records and whether the side won the match.
struct MatchSideReport {
    int32_t finalRound = 0;
    int32_t resultWord21 = 0;
    const int32_t* records = nullptr;
    int32_t matchWinner = 0;
};

class IResultListener {
public:
    virtual ~IResultListener() = default;
    virtual void OnMatchSide(int32_t side, const MatchSideReport& report) = 0;
};

// What the calling scene hears of each side at the end of every round (the set-up's `Listener`,
// the scene's manager object): the side's recoverable vitality and level gauge in percent, the
// round's length in frames and whether the side won it.
struct RoundSideReport {
    int32_t recoverableVitalityPercent = 0;
    int32_t levelGaugePercent = 0;
    int32_t roundFrames = 0;
    int32_t won = 0;
};

class IRoundListener {
public:
    virtual ~IRoundListener() = default;
    virtual void OnRoundSide(int32_t side, const RoundSideReport& report) = 0;
};

// The root scene's UI object (the set-up's `UiLayer`): drawn once per battle render frame.
class IUiLayer {
public:
    virtual ~IUiLayer() = default;
    virtual void Draw() = 0;
};

struct TrialRecord;

// The calling scene's context object of a rematch (the set-up's `Context3`). A trial's entry is
// one: its selection value is the player setting the trial asks for, and it carries the trial
// record each round attaches.
class ISceneContext {
public:
    virtual ~ISceneContext() = default;
    virtual int32_t GetSelectionValue() const = 0;
    virtual const TrialRecord* GetTrialRecord() const { return nullptr; }
};

}  // namespace Prelk::Game::Battle
