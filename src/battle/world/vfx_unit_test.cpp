// The visual-effects unit's stand-in log: the fighters' signals newest first within a ring of
// 32, and their effect stops.
#include "battle/world/vfx_unit.h"

#include <gtest/gtest.h>

#include <memory>

namespace Prelk::Game::Battle::Vfx {
namespace {

// Drives the unit through its signal interface and reads its ring back: two signals check the
// order and the null past the end, forty more make the ring wrap, and one stop checks the separate
// stop log. The source pointer is stored and compared, never followed.
TEST(VfxUnitTest, LogsTheNewestSignalsAndTheEffectStops) {
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    Chara::IEffectSignalTarget* target = unit.get();
    EXPECT_EQ(unit->GetSignal(0), nullptr);
    const auto* fighter = reinterpret_cast<const Action::Actor*>(unit.get());  // only compared
    target->RaiseSignal(1004, fighter, 2);
    target->RaiseSignal(1005, fighter, 0);
    ASSERT_NE(unit->GetSignal(1), nullptr);
    EXPECT_EQ(unit->GetSignal(0)->signal, 1005);
    EXPECT_EQ(unit->GetSignal(1)->signal, 1004);
    EXPECT_EQ(unit->GetSignal(1)->parameter, 2);
    EXPECT_EQ(unit->GetSignal(1)->source, fighter);
    EXPECT_EQ(unit->GetSignal(2), nullptr);
    for (int32_t i = 0; i < 40; ++i) target->RaiseSignal(i, fighter, 0);
    EXPECT_EQ(unit->GetSignalCount(), 42u);
    EXPECT_EQ(unit->GetSignal(0)->signal, 39);
    // With 42 signals raised, the oldest one kept sits at (42 - 1 - 31) % 32 = slot 10, written by
    // i = 8.
    EXPECT_EQ(unit->GetSignal(kSignalLogSize - 1)->signal, 40 - 32);
    EXPECT_EQ(unit->GetSignal(kSignalLogSize), nullptr);

    target->StopActorEffects(fighter, -1);
    EXPECT_EQ(unit->GetStopCount(), 1u);
    EXPECT_EQ(unit->GetLastStopped(), fighter);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
