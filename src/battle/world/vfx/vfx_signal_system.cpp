// Signal system (least form).
#include "battle/world/vfx/vfx_signal_system.h"

#include <algorithm>

namespace Prelk::Game::Battle::Vfx {

void SignalSystem::Log(const DispatchRecord& record) {
    log_[count_ % kDispatchLogSize] = record;
    ++count_;
}

const SignalRecord* SignalSystem::Dispatch(int32_t signal, const Action::Actor* actor,
                                           const int32_t* words) {
    DispatchRecord record;
    record.signal = signal;
    record.actor = actor;
    record.hasWords = words != nullptr;
    if (words != nullptr) std::copy(words, words + kSignalParameterWords, record.words);
    Log(record);
    return nullptr;
}

const VariantRecord* SignalSystem::PlayVariantSignal(int32_t number, const SpawnRequest& request) {
    DispatchRecord record;
    record.signal = number;
    record.actor = request.owner;
    record.variant = true;
    Log(record);
    return nullptr;
}

const DispatchRecord* SignalSystem::Get(uint32_t back) const {
    if (back >= kDispatchLogSize || back >= count_) return nullptr;
    return &log_[(count_ - 1u - back) % kDispatchLogSize];
}

}  // namespace Prelk::Game::Battle::Vfx
