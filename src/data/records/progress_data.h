// The player's progress record as the root scene keeps it: so far it only counts the battle
// records handed over by the battle system and keeps the fight-request settings.
#pragma once

#include <cstdint>

#include "data/records/fight_request.h"

namespace Prelk::Game {

class ProgressData {
public:
    void RecordBattleResult(int32_t a, int32_t b) {
        ++records_;
        lastA_ = a;
        lastB_ = b;
    }
    int32_t GetRecordCount() const { return records_; }
    int32_t GetLastA() const { return lastA_; }
    int32_t GetLastB() const { return lastB_; }

    // The online match record: per match kind one word and per fighter two words and a half.
    static constexpr int kMatchKinds = 3;
    static constexpr int kFighters = 44;
    struct FighterMatchEntry {
        int32_t a = 0;
        int32_t b = 0;
        int16_t c = 0;
    };
    int32_t GetMatchWord(int kind) const { return matchWord_[kind]; }
    void SetMatchWord(int kind, int32_t value) { matchWord_[kind] = value; }
    const FighterMatchEntry& GetFighterEntry(int kind, int fighter) const {
        return fighters_[kind][fighter];
    }
    void SetFighterEntry(int kind, int fighter, const FighterMatchEntry& entry) {
        fighters_[kind][fighter] = entry;
    }

    // Copies all ten words of the request; when asked to and the stored settings differ, the
    // save data is marked changed.
    void SetFightRequest(const FightRequest& request, bool markChanged) {
        const bool differs = fightRequest_.Differs(request);
        fightRequest_ = request;
        if (markChanged && differs) changed_ = true;
    }
    const FightRequest& GetFightRequest() const { return fightRequest_; }
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    FightRequest fightRequest_;
    bool changed_ = false;
    int32_t records_ = 0;
    int32_t lastA_ = 0;
    int32_t lastB_ = 0;
    int32_t matchWord_[kMatchKinds] = {};
    FighterMatchEntry fighters_[kMatchKinds][kFighters] = {};
};

}  // namespace Prelk::Game
