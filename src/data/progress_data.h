// The player's progress record as the root scene keeps it: so far it only counts the battle
// records handed over by the battle system.
#pragma once

#include <cstdint>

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

private:
    int32_t records_ = 0;
    int32_t lastA_ = 0;
    int32_t lastB_ = 0;
};

}  // namespace Prelk::Game
