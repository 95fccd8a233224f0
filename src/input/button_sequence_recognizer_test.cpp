/*
 * Drives the recognizer with scripted frames and checks on which frames it reports the sequence as
 * done. A table of scripts goes through Feed, which turns each entry into one Update call, so an
 * entry's position is its frame number and the window can be checked to the exact frame. A second
 * test calls Update directly for the empty sequence, the lasting done state and Reset.
 */
#include "input/button_sequence_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::Game {
namespace {

constexpr uint32_t U = 0x1, D = 0x2, L = 0x4, R = 0x8, A = 0x40, B = 0x80, X = 0x10;

// A frame's input: buttons newly pressed (they are held too) and buttons only held.
struct In {
    uint32_t press = 0;
    // Order matters in the braces: {A, L} is A newly pressed while L is only held, and {L, A} the
    // reverse. Pressing both in one frame would be {A | L}.
    uint32_t hold = 0;
};

// Feeds the frames; the frame numbers (from 0) at which Update answered true.
std::vector<int> Feed(ButtonSequenceRecognizer& r, const std::vector<In>& frames) {
    std::vector<int> done;
    for (size_t i = 0; i < frames.size(); ++i)
        if (r.Update({frames[i].press, frames[i].press | frames[i].hold}))
            done.push_back(static_cast<int>(i));
    return done;
}

// Value-initialised entries have both words 0, so each is a quiet frame that takes one off the
// window.
std::vector<In> Idle(int n) {
    return std::vector<In>(static_cast<size_t>(n));
}

std::vector<In> operator+(std::vector<In> a, const std::vector<In>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ButtonSequenceRecognizerTest, MatchingRules) {
    // The sequence: up, up, down, then A with L held together, then B.
    const std::vector<ButtonSequenceRecognizer::Step> sequence = {{U}, {U}, {D}, {A, L}, {B}};
    // done lists every frame answered true, not just the first: "entered" expects {4, 5} because
    // the quiet frame after B still reports done. An empty list means the sequence never
    // completes.
    const struct {
        const char* what;
        std::vector<In> frames;
        std::vector<int> done;
    } cases[] = {
        {"entered", {{U}, {U}, {D}, {A, L}, {B}, {}}, {4, 5}},
        {"quiet frames between steps do not count as wrong",
         std::vector<In>{{U}} + Idle(5) + std::vector<In>{{U}, {D}, {A, L}} + Idle(3) +
             std::vector<In>{{B}},
         {12}},
        {"holding a step's buttons without a new press does not advance it",
         {{U}, {0, U}, {U}, {D}, {0, A | L}, {B}},
         {}},
        {"a two-button step needs both held and one newly pressed", {{U}, {U}, {D}, {A}, {B}}, {}},
        {"the second button newly pressed while the first is held",
         {{U}, {U}, {D}, {L, A}, {B}},
         {4}},
        {"the next step is taken on the 20th frame after one",
         std::vector<In>{{U}} + Idle(19) + std::vector<In>{{U}, {D}, {A, L}, {B}},
         {23}},
        {"on the 21st frame the attempt restarts, that frame tested against the first step",
         std::vector<In>{{U}} + Idle(20) + std::vector<In>{{U}, {U}, {D}, {A, L}, {B}},
         {25}},
        {"a step on the 21st frame is too late: it only starts the attempt again",
         std::vector<In>{{U}} + Idle(20) + std::vector<In>{{U}, {D}, {A, L}, {B}},
         {}},
        {"the window starts again with every step",
         std::vector<In>{{U}} + Idle(19) + std::vector<In>{{U}} + Idle(19) +
             std::vector<In>{{D}} + Idle(20) + std::vector<In>{{A, L}, {B}},
         {}},
        {"a wrong press right after the first step is tested against the first step",
         {{U}, {D}, {U}, {U}, {D}, {A, L}, {B}},
         {6}},
        {"a wrong press that fits an earlier position goes on from there",
         // up, up, then up again: not down; it fits position 1, so up, up stays matched.
         {{U}, {U}, {U}, {D}, {A, L}, {B}},
         {5}},
        {"a press outside the step restarts when it fits nowhere", {{U}, {U}, {X}, {D}, {A, L}, {B}},
         {}},
        {"a press together with a foreign button is wrong", {{U}, {U}, {D | R}, {D}, {A, L}, {B}},
         {}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh recognizer, as matched steps and the window carry over between
        // Updates. The sequence is filled in before Feed because the first Update copies it into
        // the remaining steps.
        ButtonSequenceRecognizer r;
        for (const auto& step : sequence) r.GetSequence().push_back(step);
        EXPECT_EQ(Feed(r, c.frames), c.done) << c.what;
    }
}

TEST(ButtonSequenceRecognizerTest, AnEmptySequenceIsDoneAtOnceAndResetListensAgain) {
    ButtonSequenceRecognizer empty;
    // The first Update loads the empty sequence, finds no steps remaining and answers true without
    // any press.
    EXPECT_TRUE(empty.Update({0, 0}));

    ButtonSequenceRecognizer r;
    r.GetSequence().push_back({A});
    EXPECT_FALSE(r.Update({0, 0}));
    EXPECT_TRUE(r.Update({A, A}));
    // The window stands at 20 after the last step and is not counted down once nothing remains, so
    // done does not time out.
    EXPECT_TRUE(r.Update({0, 0})) << "stays done";
    r.Reset();
    EXPECT_EQ(r.GetStepWindow(), ButtonSequenceRecognizer::kStepWindow);
    // A quiet frame must answer false here, which shows that Reset put the step back.
    EXPECT_FALSE(r.Update({0, 0}));
    EXPECT_TRUE(r.Update({A, A}));
}

}  // namespace
}  // namespace Prelk::Game
