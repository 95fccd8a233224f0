// The stage codes and the numbering of battle music. Pure lookups over constant data, except
// that the battle music follows the sound option of the running root scene.
#pragma once

#include <cstdint>

namespace Prelk::Game {

constexpr int32_t kStageCount = 30;
// The codes that name every stage's files, by stage index.
inline constexpr const char* kStageCodes[kStageCount] = {
    "TRN", "CHN", "USA", "RUS", "BRA", "AFR", "VIE", "EUR", "RVR", "VCN",
    "SCO", "JPN", "LAB", "IND", "KOR", "BLD", "CNX", "BRX", "VNX", "JPX",
    "AFX", "LBX", "GAS", "SCX", "DET", "ELV", "HFP", "MAD", "BFU", "JUR",
};

// The stage code; "RND" for -2; null for -1 and above 29.
const char* GetStageCode(int32_t stage);
// -2 for "RND" or "RN2"; else the stage with exactly that code; -1 when none (also for null).
int32_t FindStageByCode(const char* code);

// Battle music ids 0..124: 0..29 the stages' music (category 0), 30..73 the fighters' themes
// (1), 74..117 their second themes used by rival battles (2), 118..122 special music of
// fighters 16, 17, 18, 37 and 38 (3), 123 "TRL" (4) and 124 "TNM" (5).
constexpr int32_t kFighterBgmBase = 30;
constexpr int32_t kFighterSecondBgmBase = 74;
constexpr int32_t kBgmIdCount = 125;
// The category 0..5; -1 for a negative id or one above 124.
int32_t GetBgmIdCategory(int32_t bgm);
// The stage's own music: the stage when it is 0..29, else -1.
int32_t StageToBgmId(int32_t stage);
// 74 + fighter; -1 above 43.
int32_t GetFighterSecondBgmId(int32_t fighter);
// The fighter of a category-1 or category-2 id; -1 for any other id.
int32_t BgmIdToFighter(int32_t bgm);
int32_t SecondBgmIdToFighter(int32_t bgm);
// The music of a battle: the fighter's theme when the sound option plays music by fighter (then
// -1 for a fighter outside 0..43, whatever the stage), else the stage's music (-1 for a stage
// outside 0..29). -1 when no root scene with option data runs.
int32_t SelectBattleBgm(int32_t fighter, int32_t stage);

}  // namespace Prelk::Game
