// The record a result view shows, how the battle's result messages fill it, and the draw masks
// both views derive from it (which layers are advanced and in which pass they are drawn).
#pragma once

#include <cstdint>

#include "battle/base/message.h"

namespace Prelk::Game::Battle::Hud::Result {

// Payload kinds of a result message.
inline constexpr int32_t kPayloadSingle = 0;
inline constexpr int32_t kPayloadVersus = 1;
inline constexpr int32_t kPayloadBonus = 2;
inline constexpr int32_t kPayloadHide = 3;

// Grades arrive as 0..4 (4 best); the record keeps the frame to show, 4 minus the grade.
inline constexpr int32_t kGradeFrames = 4;
inline constexpr int32_t kFurtherWords = 8;
// Of the further words only the first five come from the versus payload.
inline constexpr int32_t kCarriedFurtherWords = 5;

// 23 words, copied whole into a view; the views read the first fifteen.
struct ResultData {
    int32_t side = 0;  // 0 player 1, anything else player 2
    int32_t won = 1;
    uint32_t vitalBonus = 0;
    uint32_t timeBonus = 0;
    uint32_t completeBonus = 0;
    uint32_t perfectBonus = 0;
    uint32_t barrelBonus = 0;
    uint32_t attackBonus = 0;
    int32_t previousScore = 0;
    int32_t highScore = 0;
    int32_t offenceGrade = kGradeFrames;
    int32_t defenceGrade = kGradeFrames;
    int32_t techniqueGrade = kGradeFrames;
    int32_t showComment = 1;
    int32_t commentOnly = 0;
    int32_t further[kFurtherWords] = {};

    int32_t SideBit() const { return side != 0 ? 1 : 0; }
};
static_assert(sizeof(ResultData) == 23 * 4);

// Fills a fresh record from a result message of payload 0, 1 or 2 and answers true; other
// payloads leave `out` alone and answer false. Words are read by their place in the payload
// (single: side, won, perfect, vital, time, complete, previous score, show comment, comment
// only; versus: side, won, three grades, show comment, comment only, further words; bonus:
// side, perfect, attack, time, barrel, previous score, high score). A word the message does not
// carry reads as in an empty payload: show comment 1, everything else 0.
bool DecodeResult(const ResultMessage& message, ResultData* out);

// Layer bits of the views' controls.
inline constexpr uint32_t kLayerCircle = 0x1;
inline constexpr uint32_t kLayerTitle = 0x2;
inline constexpr uint32_t kLayerFrame = 0x4;  // "result_frame" or "result_frame_grade"
inline constexpr uint32_t kLayerVital = 0x8;
inline constexpr uint32_t kLayerTime = 0x10;
inline constexpr uint32_t kLayerComplete = 0x20;
inline constexpr uint32_t kLayerPerfect = 0x40;
inline constexpr uint32_t kLayerAttack = 0x80;
inline constexpr uint32_t kLayerBarrel = 0x100;
inline constexpr uint32_t kLayerTotal = 0x200;
inline constexpr uint32_t kLayerScore = 0x400;
inline constexpr uint32_t kLayerOffence = 0x800;
inline constexpr uint32_t kLayerDefence = 0x1000;
inline constexpr uint32_t kLayerTechnique = 0x2000;
inline constexpr uint32_t kLayerMark = 0x4000;
inline constexpr uint32_t kLayerHighScore = 0x10000;
inline constexpr uint32_t kLayerTextFrame = 0x20000;
inline constexpr uint32_t kLayerComment = 0x40000;  // side 1: shifted left by one
inline constexpr uint32_t kLayerResult = 0x100000;  // side 1: shifted left by one
// The single view's panel: the result frame, the six rows, the total and the score.
inline constexpr uint32_t kSinglePanelRows = 0x7FC;
// The versus view's panel: the grade frame, the three grades and the mark.
inline constexpr uint32_t kVersusPanel =
    kLayerFrame | kLayerOffence | kLayerDefence | kLayerTechnique | kLayerMark;

// The three passes of a view: the flat circle, the tilted panel and the flat top layers.
struct DrawMasks {
    uint32_t circle = 0;
    uint32_t panel = 0;
    uint32_t top = 0;
    uint32_t Union() const { return circle | panel | top; }
};

// A lost single result draws neither the circle nor the panel; the banner is always a top layer.
DrawMasks SingleMasks(const ResultData& data);
// The versus panel is drawn whether the shown side won or lost.
DrawMasks VersusMasks(const ResultData& data);

}  // namespace Prelk::Game::Battle::Hud::Result
