// Whole-game tests swap the attract demo's battle for their own (GameDemo::SetBattle): the
// demo's scene then sets up, loads, runs, draws and tears down the test's battle over the
// application's battle system. `ForwardingDemoBattle` hands every step on to that system, so a
// test overrides only the steps it changes; `SampleVersusDemoBattle` sets up a versus battle of
// two sample fighters on local pads instead of the demo's request.
#pragma once

#include <cstdint>
#include <string>

#include "battle/system/request.h"
#include "battle/testing/sample_battle_fixture.h"
#include "scenes/offline/boot/game_demo.h"

namespace Prelk::Testing {

class ForwardingDemoBattle : public GameEvents::IDemoBattle {
public:
    explicit ForwardingDemoBattle(GameEvents::IDemoBattle* system) : system_(system) {}
    bool Setup(Game::Request* request) override { return system_->Setup(request); }
    bool Load() override { return system_->Load(); }
    bool IsLoadFailed() override { return system_->IsLoadFailed(); }
    std::string DescribeLoadFailure() override { return system_->DescribeLoadFailure(); }
    void Start() override { system_->Start(); }
    void Update() override { system_->Update(); }
    void Render() override { system_->Render(); }
    void Stop() override { system_->Stop(); }
    void Teardown() override { system_->Teardown(); }
    bool IsLoadSettled() override { return system_->IsLoadSettled(); }

protected:
    GameEvents::IDemoBattle* system_;
};

// The request is made afresh at each set-up (`Adjust` may change it before it is filled) and
// destroyed at the tear-down.
class SampleVersusDemoBattle : public ForwardingDemoBattle {
public:
    SampleVersusDemoBattle(GameEvents::IDemoBattle* system, int32_t fighter0, int32_t fighter1,
                           int32_t randomSeed)
        : ForwardingDemoBattle(system),
          fighter0_(fighter0),
          fighter1_(fighter1),
          randomSeed_(randomSeed) {}
    ~SampleVersusDemoBattle() override { Release(); }
    SampleVersusDemoBattle(const SampleVersusDemoBattle&) = delete;
    SampleVersusDemoBattle& operator=(const SampleVersusDemoBattle&) = delete;

    bool Setup(Game::Request*) override {
        Release();
        request_ = Game::Battle::Testing::MakeSampleVersusRequest(fighter0_, fighter1_, randomSeed_);
        if (request_ == nullptr) return false;
        Adjust(request_);
        request_->RequestAll();
        return system_->Setup(request_);
    }
    void Teardown() override {
        system_->Teardown();
        Release();
    }

protected:
    virtual void Adjust(Game::Request*) {}

private:
    void Release() {
        if (request_ != nullptr) request_->Destroy();
        request_ = nullptr;
    }
    int32_t fighter0_, fighter1_, randomSeed_;
    Game::Request* request_ = nullptr;
};

}  // namespace Prelk::Testing
