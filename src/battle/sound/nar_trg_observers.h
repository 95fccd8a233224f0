// The rival battle's trigger observers: small state machines that watch the fighters (or the
// attacks and lines they are shown) and ask the rival handler for a narration line through
// their functor. Each runs once a frame while the rival handler is active; one whose state
// ended stays silent until its Reset.
#pragma once

#include <cstdint>
#include <memory>

namespace Prelk::Game::Battle::Sound {

class IBattleHost;

// A rival line request: line (-1 none), wait (1: start only when the speaking fighter is not
// reacting), side, extra (added to the cue).
struct LineRequest {
    int32_t line = -1;
    int32_t wait = 0;
    int32_t side = -1;
    int32_t extra = 0;

    bool IsSet() const { return line != -1; }
};

class INarPlayInfoSendFunctor {
public:
    virtual ~INarPlayInfoSendFunctor() = default;
    virtual void Send(const LineRequest* request, const LineRequest* followUp) = 0;
};

template <typename Handler>
class NarPlayInfoSendFunctor final : public INarPlayInfoSendFunctor {
public:
    using Method = void (Handler::*)(const LineRequest*, const LineRequest*);
    NarPlayInfoSendFunctor(Handler* handler, Method method) : handler_(handler), method_(method) {}
    void Send(const LineRequest* request, const LineRequest* followUp) override {
        (handler_->*method_)(request, followUp);
    }

private:
    Handler* handler_;
    Method method_;
};

// What an observer is shown besides the frame's poll: an attack that landed, or a line the
// rival handler played.
struct Observation {
    enum Kind : int32_t { kAttack = 0, kLinePlayed = 1 };
    Kind kind = kAttack;
    int32_t side = -1;   // the attacker, or the line's side
    int32_t value = -1;  // the move id, or the line
    uint32_t flags = 0;  // the attack's flags
};

class INarTrgObserver {
public:
    explicit INarTrgObserver(INarPlayInfoSendFunctor* functor) : functor_(functor) {}
    virtual void Release() { delete this; }
    // Null: the frame's poll.
    void Observe(const Observation* what) {
        if (functor_ == nullptr || !IsActive()) return;
        Step(what);
    }
    virtual void Reset() = 0;
    virtual ~INarTrgObserver() = default;

protected:
    // False once the observer's state machine has ended.
    virtual bool IsActive() const { return state_ != 0; }
    virtual void Step(const Observation* what) = 0;
    void Send(LineRequest request, LineRequest followUp = {}) {
        functor_->Send(&request, followUp.IsSet() ? &followUp : nullptr);
    }

    std::unique_ptr<INarPlayInfoSendFunctor> functor_;
    int32_t state_ = 1;  // 0: ended
};

// Once the fighters stand 4 apart and neither reacts: line 19 for the side ahead on vitality.
class NarTrgObserverStepAway final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override { state_ = 1; }

private:
    void Step(const Observation* what) override;
};

// The two observers that follow a fighter through its special state: state 1 waits for a side
// to enter it, which becomes the watched side.
class SpecialStateObserver : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override;

protected:
    // In state 1: watches the side in its special state, if any, and goes to state 2.
    void StartWatching(const IBattleHost* host);
    int32_t watched_ = -1;
    int32_t other_ = -1;
};

// A fighter in its special state that is hit and recovers: line 24 for the other side.
class NarTrgObserverDodgeUcAndAttack final : public SpecialStateObserver {
public:
    using SpecialStateObserver::SpecialStateObserver;

private:
    void Step(const Observation* what) override;
};

// A special state that ends without the other fighter being hit: lines 25/26 or 27/28.
class NarTrgObserverDodgeUc final : public SpecialStateObserver {
public:
    using SpecialStateObserver::SpecialStateObserver;

private:
    void Step(const Observation* what) override;
};

// In the deciding round, each step of vitality lost by both fighters together: lines 33/34.
// Built with N steps; N of 0 or below never fires.
class NarTrgObserverDeclineParam final : public INarTrgObserver {
public:
    NarTrgObserverDeclineParam(INarPlayInfoSendFunctor* functor, int32_t steps)
        : INarTrgObserver(functor), steps_(steps > 0 ? steps : 0) {}
    void Reset() override;
    int32_t GetFired() const { return fired_; }

private:
    void Step(const Observation* what) override;
    int32_t roundTag_ = -1;
    int32_t steps_;
    int32_t fired_ = 0;
};

// The lead on vitality changing hands for the third time: line 35 for the new leader.
class NarTrgObserverInverseRecovery final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override;

private:
    bool IsActive() const override { return true; }
    void Step(const Observation* what) override;
    int32_t changes_ = 0;
    int32_t lastLeader_ = -1;
};

// Fighter 6 standing idle for 55 frames with nobody reacting: lines 36/37.
class NarTrgObserverWaiting final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override;

private:
    void Step(const Observation* what) override;
    int32_t count_ = 0;
};

// Line 38 whenever the rival side has said nothing for 300 frames of battle time.
class NarTrgObserverRandom final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override;

private:
    bool IsActive() const override { return true; }
    void Step(const Observation* what) override;
    float lastLine_ = 0.0f;
    float elapsed_ = 0.0f;
};

// Certain moves of fighters 2 and 34 landing: lines 29 and 31.
class NarTrgObserverTechniqueHitZorExt final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override {}

private:
    bool IsActive() const override { return true; }
    void Step(const Observation* what) override;
};

// Fighter 5's move 90, then fighter 15's moves 130 or 110: lines 29/30, then 31/32.
class NarTrgObserverTechniqueHitPoq final : public INarTrgObserver {
public:
    using INarTrgObserver::INarTrgObserver;
    void Reset() override { state_ = 1; }

private:
    void Step(const Observation* what) override;
};

}  // namespace Prelk::Game::Battle::Sound
