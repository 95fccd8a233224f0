// The rules behind a few `Util` answers, apart from the script plumbing: the scripted random
// number, the computer-near-defeat warning and the final battle.
#pragma once

#include <cstdint>

namespace Prelk::Game {
struct BattleSetup;
}

namespace Prelk::Game::Battle::Stage {

class IBattleHost;

// `Util.GetRandom` from a raw generator word and the script's arguments (their count and the
// first two, already truncated): 24 bits of the word; with one argument 0..max (0 for a
// negative max); with two min + the remainder over max - min + 1 (toward zero, so a negative span
// still adds 0 .. |span| - 1; min when the span is 0); the 24 bits otherwise. 64-bit arithmetic:
// no argument overflows it.
int64_t ScriptRandom(uint32_t raw, int32_t count, int32_t a, int32_t b);

// A battle against the computer (the set-up's type word 2 with a computer player), and its
// first computer side; -1 otherwise.
int32_t FindComputerSide(const BattleSetup& setup);
// The computer's final fighter (index 16) near defeat (vitality ratio at most 0.2) while the
// other side still has half its vitality, outside the introduction and the first round call.
bool IsFinalBossWarning(const BattleSetup& setup, int32_t flowState, int32_t playerCount,
                        bool computerPresent, const IBattleHost& host);
// A battle against the computer whose first computer side fights with fighter 16.
bool IsFinalBattle(const BattleSetup& setup);

}  // namespace Prelk::Game::Battle::Stage
