// The signal system in its least form: it hears every dispatch and variant play the unit makes
// (kept in a ring of the newest 32 for the unit's users to read) and plays nothing yet, so each
// answers null. The stance choice of fighters 37 and 38 keeps their common signal.
#pragma once

#include <array>
#include <cstdint>

#include "battle/world/vfx/vfx_effect.h"

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kSignalParameterWords = 8;
inline constexpr int32_t kStanceSignal = 630;

struct DispatchRecord {
    int32_t signal = -1;
    const Action::Actor* actor = nullptr;
    bool hasWords = false;
    int32_t words[kSignalParameterWords] = {};
    bool variant = false;  // a variant play: the request's owner is `actor`
};
inline constexpr uint32_t kDispatchLogSize = 32;

class SignalSystem {
public:
    // The played signal row; null (nothing is played yet).
    const SignalRecord* Dispatch(int32_t signal, const Action::Actor* actor, const int32_t* words);
    const VariantRecord* PlayVariantSignal(int32_t number, const SpawnRequest& request);
    int32_t SelectStanceSignal(const Action::Actor*) const { return kStanceSignal; }

    uint32_t GetCount() const { return count_; }
    // `back` 0 is the newest; null past the kept records.
    const DispatchRecord* Get(uint32_t back) const;

private:
    void Log(const DispatchRecord& record);

    std::array<DispatchRecord, kDispatchLogSize> log_{};
    uint32_t count_ = 0;
};

}  // namespace Prelk::Game::Battle::Vfx
