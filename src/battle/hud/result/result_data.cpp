// Result messages into records, and the views' draw masks.
#include "battle/hud/result/result_data.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

// Places of the words in each payload.
enum SingleWord : int32_t {
    // The values count up from 0 and are used directly as word indexes, so the order here is the
    // payload's layout: a word put in the middle shifts every later one.
    kSingleSide,
    kSingleWon,
    kSinglePerfect,
    kSingleVital,
    kSingleTime,
    kSingleComplete,
    kSinglePrevious,
    kSingleShowComment,
    kSingleCommentOnly,
};
enum VersusWord : int32_t {
    kVersusSide,
    kVersusWon,
    kVersusOffence,
    kVersusDefence,
    kVersusTechnique,
    kVersusShowComment,
    kVersusCommentOnly,
    // First of a run: the further words start at index 7.
    kVersusFurther,
};
enum BonusWord : int32_t {
    kBonusSide,
    kBonusPerfect,
    kBonusAttack,
    kBonusTime,
    kBonusBarrel,
    kBonusPrevious,
    kBonusHighScore,
};

// An empty payload shows the comment.
int32_t ShowComment(const ResultMessage& m, int32_t index) {
    // The count is tested because a carried 0 must stay 0 (no comment), while a missing word has
    // to become 1.
    return index < m.GetWordCount() ? m.GetWord(index) : 1;
}

uint32_t Unsigned(const ResultMessage& m, int32_t index) {
    return static_cast<uint32_t>(m.GetWord(index));
}

}  // namespace

bool DecodeResult(const ResultMessage& m, ResultData* out) {
    // Filled locally, so an unknown kind leaves the caller's record untouched. Starting fresh also
    // gives fields this payload lacks their defaults instead of values from an earlier result.
    ResultData d;
    switch (m.GetRequestKind()) {
        case kPayloadSingle:
            d.side = m.GetWord(kSingleSide);
            d.won = m.GetWord(kSingleWon);
            d.perfectBonus = Unsigned(m, kSinglePerfect);
            d.vitalBonus = Unsigned(m, kSingleVital);
            d.timeBonus = Unsigned(m, kSingleTime);
            d.completeBonus = Unsigned(m, kSingleComplete);
            d.previousScore = m.GetWord(kSinglePrevious);
            d.showComment = ShowComment(m, kSingleShowComment);
            d.commentOnly = m.GetWord(kSingleCommentOnly);
            break;
        case kPayloadVersus:
            d.side = m.GetWord(kVersusSide);
            d.won = m.GetWord(kVersusWon);
            // Unsigned so that no grade word overflows; the frame keeps its low 16 bits.
            d.offenceGrade = static_cast<int32_t>(kGradeFrames - Unsigned(m, kVersusOffence));
            // Grade 4 gives frame 0 and grade 1 gives frame 3. A missing word reads 0 and gives 4,
            // the same as the default. The range is not checked: grade 5 wraps and is stored as
            // -1.
            d.defenceGrade = static_cast<int32_t>(kGradeFrames - Unsigned(m, kVersusDefence));
            d.techniqueGrade = static_cast<int32_t>(kGradeFrames - Unsigned(m, kVersusTechnique));
            d.showComment = ShowComment(m, kVersusShowComment);
            d.commentOnly = m.GetWord(kVersusCommentOnly);
            // Words 7 to 11 land in further[0] to further[4]; the last three entries stay 0.
            for (int32_t i = 0; i < kCarriedFurtherWords; ++i)
                d.further[i] = m.GetWord(kVersusFurther + i);
            break;
        case kPayloadBonus:
            d.side = m.GetWord(kBonusSide);
            d.perfectBonus = Unsigned(m, kBonusPerfect);
            d.attackBonus = Unsigned(m, kBonusAttack);
            d.timeBonus = Unsigned(m, kBonusTime);
            d.barrelBonus = Unsigned(m, kBonusBarrel);
            d.previousScore = m.GetWord(kBonusPrevious);
            d.highScore = m.GetWord(kBonusHighScore);
            // A bonus stage shows no comment; won keeps its fresh 1, so the panel is drawn.
            d.showComment = 0;
            break;
        // The hide payload also ends here, as it carries no record.
        default:
            return false;
    }
    *out = d;
    return true;
}

DrawMasks SingleMasks(const ResultData& d) {
    DrawMasks m;
    const bool panel = d.won != 0 && d.commentOnly == 0;
    if (panel) {
        m.circle = kLayerCircle;
        // The shift picks one fighter's picture: 0x100000 for player 1, 0x200000 for player 2.
        m.panel = kSinglePanelRows | (kLayerResult << d.SideBit());
    }
    // The high score bit is set even for a comment-only result; the view itself decides whether
    // its banner exists and is visible.
    m.top = kLayerHighScore | (d.commentOnly == 0 ? kLayerTitle : 0u);
    // A player 2 win with a comment gives 0x10000 | 0x2 | 0x20000 | 0x80000 = 0xB0002.
    if (d.showComment != 0) m.top |= kLayerTextFrame | (kLayerComment << d.SideBit());
    return m;
}

DrawMasks VersusMasks(const ResultData& d) {
    DrawMasks m;
    if (d.commentOnly == 0) {
        m.circle = kLayerCircle;
        m.panel = kVersusPanel;
        m.top = kLayerTitle;
    }
    // Added to the title with |=, so this must follow the assignment above. Comment only for
    // player 1 gives 0x60000, with circle and panel left at 0.
    if (d.showComment != 0) m.top |= kLayerTextFrame | (kLayerComment << d.SideBit());
    return m;
}

}  // namespace Prelk::Game::Battle::Hud::Result
