// libFuzzer target for the main menu's item movie callbacks: a program of callbacks (any of the
// nineteen names, or an unknown one) with arguments of any type (numbers including NaN and the
// infinities, strings, booleans, none, missing) over a recording observer and a progress data.
// Every stored setting stays inside its value table, and every callback answers 0 or 1.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "scenes/menu/main_menu_item.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

constexpr double kNumbers[] = {0, 1, 2, 3, 4, 7, 8, -1, 2.9, -2.9, 1e300, -1e300};

class Observer final : public Game::MainMenuItemObserver {
public:
    void OnModeSelected(int32_t) override { ++calls; }
    void OnFightRequestDecided() override { ++calls; }
    void StartTraining() override { ++calls; }
    void StartVersus() override { ++calls; }
    void OnChallengeSelected(int32_t) override { ++calls; }
    int32_t GetMenuState() override { return 2; }
    int calls = 0;
};

Game::ProgressData* progress = nullptr;

GFx::Value MakeValue(uint8_t kind, uint8_t pick) {
    switch (kind % 6) {
        case 0:
            return GFx::Value::Number(kNumbers[pick % std::size(kNumbers)]);
        case 1:
            return GFx::Value::Number(std::numeric_limits<double>::quiet_NaN());
        case 2:
            return GFx::Value::Number((pick & 1) ? std::numeric_limits<double>::infinity()
                                                 : -std::numeric_limits<double>::infinity());
        case 3:
            return GFx::Value(pick & 1 ? "backin" : "3");
        case 4:
            return GFx::Value::Boolean(pick & 1);
        default:
            return GFx::Value();
    }
}

bool InTable(int32_t v, const int32_t* table, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (table[i] == v) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game::ProgressData record;
    record.Reset();
    progress = &record;
    Game::SetRootProgressDataSource([] { return progress; });
    Observer observer;
    Game::MainMenuItem item;
    item.Load((size > 0 && data[0] == 0) ? nullptr : &observer, 19);
    size_t at = 1;
    while (at + 1 < size) {
        // One more than the movie's callbacks: an unknown name.
        const uint8_t pick = data[at++] % (std::size(Game::kMainMenuItemCallbacks) + 1);
        const char* name = pick < std::size(Game::kMainMenuItemCallbacks)
                               ? Game::kMainMenuItemCallbacks[pick]
                               : "EIUnknown";
        const size_t count = data[at++] % 10;
        GFx::ValueArray args;
        for (size_t i = 0; i < count && at + 1 < size; ++i, at += 2)
            args.push_back(MakeValue(data[at], data[at + 1]));
        const GFx::Value answer = item.Dispatch(name, args);
        Check(answer.GetType() == GFx::Value::kNumber &&
                  (answer.GetNumber() == 0.0 || answer.GetNumber() == 1.0));
    }
    constexpr int32_t kRounds[] = {1, 3, 5, 7};
    constexpr int32_t kTimes[] = {30 << 16, 60 << 16, 99 << 16, static_cast<int32_t>(0xFFFE0000)};
    for (int kind = 0; kind < 3; ++kind) {
        const int32_t difficulty = record.GetVersusWord(kind, 0);
        Check(difficulty >= 0 && difficulty <= 7);
        Check(InTable(record.GetVersusWord(kind, 1), kRounds, 4));
        Check(InTable(record.GetVersusWord(kind, 2), kTimes, 4));
    }
    Check(record.GetVersusKind() >= 0 && record.GetVersusKind() <= 2);
    Check(InTable(record.GetArcadeWord(1), kRounds, 4));
    Game::SetRootProgressDataSource(nullptr);
    progress = nullptr;
    return 0;
}
