// What the HUD reads of the battle's messages, decoded per kind. The fighters' cockpit reports
// (types 0, 1 and 4) carry their record's words from byte 8 on; the referee's (types 2, 3 and
// 5) carry only their leading words. Every field a decoder does not find reads as a fresh
// record's (vitality 1.0, edition 5, everything else 0).
#pragma once

#include <bit>
#include <cstdint>

#include "battle/base/message.h"

namespace Prelk::Game::Battle::Hud {

// Cockpit message types.
inline constexpr int32_t kCockpitTime = 0;
inline constexpr int32_t kCockpitGauges = 1;
inline constexpr int32_t kCockpitWinMark = 2;
inline constexpr int32_t kCockpitWinCount = 3;
inline constexpr int32_t kCockpitHit = 4;
inline constexpr int32_t kCockpitFramesOut = 5;
// A fresh record's edition.
inline constexpr int32_t kCockpitDefaultEdition = 5;

// The cockpit record's fields, in its own order.
struct CockpitFields {
    int32_t type = 0;
    int32_t timer = 0;  // 16.16
    int32_t player = 0;
    float vitality = 1.0f;
    float recoverable = 0.0f;
    float superGauge = 0.0f;
    float superTime = 0.0f;
    float revengeGauge = 0.0f;
    float ucTime = 0.0f;
    uint32_t score = 0;
    int32_t edition = kCockpitDefaultEdition;
    int32_t pilotState = 0;
    int32_t hitPlayer = 0;
    int32_t markPlayer = 0;
    int32_t markPosition = 0;
    int32_t markKind = 0;
    int32_t winsPlayer = 0;
    uint32_t winCount = 0;
};

inline CockpitFields DecodeCockpit(const CockpitMessage& m) {
    CockpitFields f;
    f.type = m.GetRequestKind();
    auto word = [&m](int32_t i) { return m.GetWord(i); };
    auto real = [&m](int32_t i, float fresh) {
        return i < m.GetWordCount() ? std::bit_cast<float>(m.GetWord(i)) : fresh;
    };
    switch (f.type) {
        case kCockpitTime:
        case kCockpitGauges:
        case kCockpitHit:
            // Word i is the record's byte 8 + 4i.
            f.timer = word(0);
            f.player = word(1);
            f.vitality = real(2, 1.0f);
            f.recoverable = real(3, 0.0f);
            f.superGauge = real(4, 0.0f);
            f.superTime = real(5, 0.0f);
            f.revengeGauge = real(6, 0.0f);
            f.ucTime = real(7, 0.0f);
            f.score = static_cast<uint32_t>(word(8));
            f.edition = m.GetWordCount() > 9 ? word(9) : kCockpitDefaultEdition;
            f.pilotState = word(10);
            f.hitPlayer = word(11);
            break;
        case kCockpitWinMark:
            f.markPlayer = word(0);
            f.markPosition = word(1);
            f.markKind = word(2);
            break;
        case kCockpitWinCount:
            f.winsPlayer = word(0);
            f.winCount = static_cast<uint32_t>(word(1));
            break;
        default:
            break;
    }
    return f;
}

// Display message: a bit set of sub-units (-1 all), show or hide, and the mask 0..3.
struct DisplayFields {
    uint32_t target = 0;
    bool visible = false;
    int32_t mask = 0;
};
inline DisplayFields DecodeDisplay(const DisplayMessage& m) {
    return {static_cast<uint32_t>(m.GetRequest()), m.GetArgument(0) != 0, m.GetArgument(1)};
}

// Continue message: the referee sends every value as the first word, so it is the side of a
// type 0 and the count of a type 2.
struct ContinueFields {
    int32_t type = 0;
    int32_t side = 0;
    int32_t count = 0;
};
inline ContinueFields DecodeContinue(const ContinueMessage& m) {
    return {m.GetRequestKind(), m.GetWord(0), m.GetWord(0)};
}

// Cursor message, words as sent: the player of types 0 and 1, then the player and the item
// slot of types 3 and 4.
struct CursorFields {
    int32_t type = 0;
    int32_t player = 0;
    int32_t itemPlayer = 0;
    uint32_t itemSlot = 0;
};
inline CursorFields DecodeCursor(const CursorMessage& m) {
    return {m.GetRequestKind(), m.GetWord(0), m.GetWord(1), static_cast<uint32_t>(m.GetWord(2))};
}

// The finish effect's begin (event 0) hides the cockpit, its end (event 1) shows it again.
inline constexpr int32_t kSystemPause = 0;
inline constexpr int32_t kSystemResume = 1;

// The flow's round set-up and restart states.
inline constexpr int32_t kFlowRoundSetup = 14;

// Trigger message: its first word packs the 16-bit category and kind; the value follows.
struct TriggerFields {
    int32_t category = 0;
    int32_t kind = 0;
    int32_t value = 0;
};
inline TriggerFields DecodeTrigger(const TriggerMessage& m) {
    const uint32_t packed = static_cast<uint32_t>(m.GetWord(0));
    return {static_cast<int32_t>(packed & 0xFFFFu), static_cast<int32_t>(packed >> 16),
            m.GetWord(1)};
}

}  // namespace Prelk::Game::Battle::Hud
