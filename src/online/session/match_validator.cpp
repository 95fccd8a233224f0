// The match validator's load of the validated record, and the title storage configuration.
#include "online/session/match_validator.h"

#include <algorithm>

namespace Prelk::NetUtil {

// Plays a load as a countdown: StartLoad takes the scripted number of frames, each Update uses up
// one, and the last one sets the scripted state. The title configuration is separate and passes
// the ids of two ranges to a callback.
void MatchValidator::StartLoad() {
    ++loads_;
    state_ = kLoading;
    framesLeft_ = scriptedFrames_;
}

void MatchValidator::ScriptLoad(int32_t frames, int32_t state, const MatchRecord& record) {
    scriptedFrames_ = frames;
    scriptedState_ = state;
    scriptedRecord_ = record;
}

void MatchValidator::GetPending(int kind, int32_t* state, int32_t* fighter) const {
    const bool known = kind >= 0 && kind < MatchRecord::kKinds;
    if (state != nullptr) *state = known ? record_.kinds[kind].state : kNoRecord;
    if (fighter != nullptr) *fighter = known ? record_.kinds[kind].fighter : -1;
}

void MatchValidator::Update() {
    ++updates_;
    // With 3 frames the counter goes 2, 1, 0 and the third update ends the load. A count of 0 ends
    // at the first update too.
    if (state_ != kLoading || --framesLeft_ > 0) return;
    state_ = scriptedState_;
    // Any other outcome leaves the record from before the load in place.
    if (state_ == kLoaded) record_ = scriptedRecord_;
}

int TitleStorageConf::Apply(int32_t titleFirst, int32_t titleLast, int32_t iconFirst,
                            int32_t iconLast,
                            const std::function<bool(int32_t id, bool listed)>& set) const {
    if (!received_ || !set) return 0;
    int changes = 0;
    const auto each = [&](int32_t first, int32_t last) {
        // Unlisted ids are reported as well, so that the callback can withdraw a grant.
        for (int32_t id = first; id <= last; ++id)
            if (set(id, std::find(ids_.begin(), ids_.end(), id) != ids_.end())) ++changes;
    };
    each(titleFirst, titleLast);
    each(iconFirst, iconLast);
    return changes;
}

}  // namespace Prelk::NetUtil
