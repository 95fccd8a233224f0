// The trace engine: the capacity rule and the templates it refuses, emission by interval, the
// collapsing still emitter, the tail held after emission, the 32 slots, origins, mirroring, and
// a saved ribbon that runs on exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_engine.h"
#include "battle/world/vfx/vfx_trace_test_support.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

using Testing::FakeFighter;
using Testing::Template;

// The tests share one process-wide engine, so a trace left alive would keep one of the 32 slots
// from the next test; TearDown hands back what Make recorded. A handle stores its owner's pointer,
// and TearDown runs before the fixture's members are destroyed, so owner_ outlives the traces that
// point at it.
class TraceEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (TraceHandle* t : made_) Engine()->Destroy(t);
    }
    static TraceEngine* Engine() { return TraceEngine::GetInstance(); }
    // The trace reads its template in place: the fixture keeps a copy alive with it.
    TraceHandle* Make(const Template& t, int16_t percent = 0, const Action::Actor* owner = nullptr) {
        // A deque leaves its existing elements in place when it grows at the end, so the data
        // pointers given to Create for earlier traces stay valid however many templates a test
        // makes.
        const Template& kept = kept_.emplace_back(t);
        TraceHandle* h =
            Engine()->Create(kept.Data(), -1, owner != nullptr ? owner : &owner_, percent);
        // A refused Create leaves nothing to destroy, so null goes back to the test without being
        // recorded.
        if (h != nullptr) made_.push_back(h);
        return h;
    }
    // `frames` updates of one frame each, the owner moving `step` along x before each.
    void Run(TraceHandle* h, int32_t frames, float step = 0.1f, float dt = 1.0f) {
        for (int32_t i = 0; i < frames; ++i) {
            // The move comes first so that the update sees the new place. The default step of 0.1
            // is well above kCollapseDistance (0.01), so successive points stay apart; a step of 0
            // gives the still emitter. Only owner_ moves, not another owner passed to Make.
            owner_.Move(step, 0.0f);
            Engine()->Update(h, dt, &camera_);
        }
    }

    FakeFighter owner_;
    Eva::EmCamera camera_;
    std::vector<TraceHandle*> made_;
    std::deque<Template> kept_;
};

TEST_F(TraceEngineTest, CapacityFollowsDurationLifeAndLengthPercent) {
    struct Case {
        const char* name;
        const char* flags;
        float duration;
        float life;
        int16_t percent;
        int32_t capacity;
    };
    // Worked through: min(10, 20) + 3 = 13, rounded down to the even 12; max(10, 20) + 3 = 23
    // gives 22; half of 10 is 5, and 5 + 3 = 8 is already even. In the last case the flag asks for
    // the larger value, but a negative duration has no usable length, so life 7 gives 10.
    for (const Case& c : {
             Case{"the smaller of duration and life, plus 3, even", "", 10, 20, 0, 12},
             Case{"no ageing while emitting takes the larger", "no-age-while-emitting", 10, 20, 0,
                  22},
             Case{"percent 50 halves the duration first", "", 10, 20, 50, 8},
             Case{"percent 0 keeps the duration", "", 10, 20, 0, 12},
             Case{"an unlimited duration takes the life", "no-age-while-emitting", -1, 7, 0, 10},
         }) {
        SCOPED_TRACE(c.name);
        const Template t = Template::Ribbon(std::string("flags ") + c.flags + "\nduration " +
                                            std::to_string(c.duration) + "\nlife " +
                                            std::to_string(c.life));
        TraceHandle* h = Make(t, c.percent);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->ribbons[0].capacity, c.capacity);
        Engine()->Destroy(h);
    }
}

TEST_F(TraceEngineTest, TimingThatCannotMakeARingIsRefusedWithoutTakingASlot) {
    const int32_t before = Engine()->GetLiveCount();
    // The base duration of -1 matters for "life 1e9": with a limited duration such as 10 the
    // smaller value would win and the ring would be accepted. Unlimited, the life alone sets the
    // size and goes far past kMaxTraceCapacity.
    for (const char* timing : {"life nan", "life 1e9", "life -1", "start inf", "interval nan",
                               "duration -inf"}) {
        SCOPED_TRACE(timing);
        // Written into the bytes: the compiler itself refuses such numbers.
        Template t = Template::Ribbon("duration -1\nlife 10");
        const std::string word = std::string(timing).substr(0, std::string(timing).find(' '));
        // stof reads "nan", "inf" and "-inf" as well as plain numbers, so one list of strings
        // covers both the non-finite values and the finite ones out of range.
        const float value = std::stof(std::string(timing).substr(word.size() + 1));
        t.SetRibbonFloat(0, word, value);
        EXPECT_EQ(Make(t), nullptr);
        EXPECT_EQ(Engine()->GetLiveCount(), before);
        std::string why;
        // The bank check must refuse the same timing as Create, or a template could pass the build
        // and then yield no trace in battle.
        EXPECT_FALSE(ValidateTraceTemplate(t.Data(), t.Size(), &why));
        EXPECT_NE(why.find("timing"), std::string::npos) << why;
    }
}

TEST_F(TraceEngineTest, TheIntervalDecidesWhenANewPointIsPushed) {
    // Interval 0: a new point on every update while the owner moves.
    TraceHandle* every = Make(Template::Ribbon("duration 30\nlife 30\ninterval 0"));
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->ribbons[0].count, 1);  // the first point at creation
    // The ring holds 32 points here (30 + 3, made even) and no point reaches its life of 30, so
    // neither limit hides a wrong count in this test.
    for (int16_t expected = 2; expected <= 6; ++expected) {
        Run(every, 1);
        EXPECT_EQ(every->ribbons[0].count, expected);
    }
    // Interval 4: the head follows the owner until elapsed crosses 4, 8, ...; then a new one.
    TraceHandle* spaced = Make(Template::Ribbon("duration 30\nlife 30\ninterval 4"));
    ASSERT_NE(spaced, nullptr);
    std::vector<int16_t> counts;
    for (int32_t frame = 1; frame <= 10; ++frame) {
        Run(spaced, 1);
        counts.push_back(spaced->ribbons[0].count);
    }
    // The count rises on frames 1, 5 and 9: the first update adds a second point, and reaching 4
    // and 8 each shows as a new point on the following update.
    EXPECT_EQ(counts, (std::vector<int16_t>{2, 2, 2, 2, 3, 3, 3, 3, 4, 4}));
}

TEST_F(TraceEngineTest, AStillEmitterKeepsOneMovingHeadInsteadOfPilingUpPoints) {
    TraceHandle* h = Make(Template::Ribbon("duration 40\nlife 40"));
    ASSERT_NE(h, nullptr);
    Run(h, 3);  // a short ribbon
    const int16_t moving = h->ribbons[0].count;
    // With these 20 updates the trace is 23 frames old, short of both its duration and its point
    // life of 40. Emission still runs and no point has died, so only collapsing can keep the count
    // down. One extra point is allowed for the switch from moving to still.
    Run(h, 20, 0.0f);
    EXPECT_LE(h->ribbons[0].count, moving + 1);
    // Moving again, it grows again.
    Run(h, 3);
    EXPECT_GT(h->ribbons[0].count, moving + 1);
}

TEST_F(TraceEngineTest, AHeldTailVanishesAsOnePieceOtherwiseTheOldestPointsDieFirst) {
    for (const bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "hold-tail" : "plain");
        TraceHandle* h = Make(Template::Ribbon(std::string(hold ? "flags hold-tail\n" : "") +
                                               "duration 6\nlife 8"));
        ASSERT_NE(h, nullptr);
        Run(h, 7);  // emission ends after frame 6
        EXPECT_EQ(h->ribbons[0].emitting, 0);
        std::vector<int16_t> counts;
        // Twelve more updates exceed the point life of 8, so the points emitted up to frame 6 have
        // time to die. The loop stops at the first count of 0, which is why the last entry must be
        // 0.
        for (int32_t i = 0; i < 12 && h->ribbons[0].count > 0; ++i) {
            Run(h, 1);
            counts.push_back(h->ribbons[0].count);
        }
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), 0);
        int32_t steps = 0;  // updates in which some but not all points died
        int16_t last = counts.front();
        for (std::size_t i = 1; i < counts.size(); ++i) {
            // The final drop to 0 is not counted as a step. Counts of 5, 4, 3, 2, 0 give three
            // steps, while 5, 5, 0 give none, which is what tells a tail dying point by point from
            // one vanishing whole.
            if (counts[i] < last && counts[i] > 0) ++steps;
            last = counts[i];
        }
        if (hold) {
            EXPECT_LE(steps, 1);
        } else {
            EXPECT_GE(steps, 3);
        }
        EXPECT_TRUE(Engine()->IsFinished(h));
    }
}

TEST_F(TraceEngineTest, The33rdLiveTraceIsRefused) {
    const Template t = Template::Ribbon("life 4");
    const int32_t before = Engine()->GetLiveCount();
    // Filling starts from the live count rather than 0, so the loop takes exactly the slots that
    // are free.
    for (int32_t i = before; i < kTraceSlots; ++i) ASSERT_NE(Make(t), nullptr);
    EXPECT_EQ(Make(t), nullptr);
    Engine()->Destroy(made_.front());
    made_.erase(made_.begin());
    EXPECT_NE(Make(t), nullptr);
    // A null owner or template is refused too.
    EXPECT_EQ(Engine()->Create(nullptr, -1, &owner_, 0), nullptr);
    EXPECT_EQ(Engine()->Create(t.Data(), -1, nullptr, 0), nullptr);
}

// A template without ribbons makes a live trace that draws nothing: it holds its slot like any
// other, even in a slot that never had storage, so each one takes a slot of its own.
TEST_F(TraceEngineTest, AnEmptyTemplateHoldsASlotOfItsOwn) {
    const Template empty("trace\n");
    const int32_t before = Engine()->GetLiveCount();
    std::vector<TraceHandle*> seen;
    for (int32_t i = before; i < kTraceSlots; ++i) {
        TraceHandle* h = Make(empty);
        ASSERT_NE(h, nullptr) << i;
        // A null ribbons pointer marks a slot as free, so an empty trace that left it null would
        // have its slot handed out again. The same handle would then come back while still in use.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0) << i;
        seen.push_back(h);
        EXPECT_EQ(Engine()->GetLiveCount(), i + 1);
        // With no ribbons to add their fields, rings and vertices, the saved state is the origin
        // alone.
        EXPECT_EQ(Engine()->GetStateSize(h), sizeof(Eva::EmVector4));
    }
    EXPECT_EQ(Make(empty), nullptr);
}

TEST_F(TraceEngineTest, SetOriginKeepsTheWorldPlaceOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep world" : "move with the origin");
        TraceHandle* h = Make(Template::Ribbon("duration 20\nlife 20"));
        ASSERT_NE(h, nullptr);
        Run(h, 4);
        TraceRibbon& r = h->ribbons[0];
        std::vector<float> before;
        // Positions are stored relative to the origin, which is zero on this new trace, so these
        // values are also world places. A point at 0.2 must become -2.8 when kept in the world,
        // and stay 0.2, with world place 3.2, when not.
        for (int32_t k = 0; k < r.count; ++k) before.push_back(r.Point(k).position.x);
        Engine()->SetOrigin(h, {3.0f, 0.0f, 0.0f, 1.0f}, keep);
        EXPECT_EQ(h->origin.x, 3.0f);
        for (int32_t k = 0; k < r.count; ++k) {
            const float world = r.Point(k).position.x + h->origin.x;
            EXPECT_NEAR(world, keep ? before[k] : before[k] + 3.0f, 1e-5f) << k;
        }
        // Detaching gives every point its world place and zeroes the origin.
        const float world0 = r.Point(1).position.x + h->origin.x;
        Engine()->Detach(h);
        EXPECT_EQ(h->origin.x, 0.0f);
        EXPECT_NEAR(r.Point(1).position.x, world0, 1e-5f);
        EXPECT_EQ(r.emitting, 0);
    }
}

TEST_F(TraceEngineTest, AFighterOnSide1MirrorsItsRibbonUnlessTheTemplateForbidsIt) {
    // The side must be set before Make: mirroring happens during creation, on the ribbon's own
    // copy of the record, and the checks below run without any update.
    owner_.facing = 1;
    const std::string body = "attach 10\noffset 0.5 0 0.25\nangles 0.1 0.2 0.3\nlife 5";
    TraceHandle* h = Make(Template::Ribbon(body));
    ASSERT_NE(h, nullptr);
    const BtrRibbonRecord& r = h->ribbons[0].record;
    EXPECT_NE(r.flags & kRibbonMirrored, 0u);
    EXPECT_EQ(r.attachment, 18);  // the mirrored part
    // The arm's word: angles y and z negated, offset x negated.
    EXPECT_FLOAT_EQ(r.angles[0], 0.1f);
    EXPECT_FLOAT_EQ(r.angles[1], -0.2f);
    EXPECT_FLOAT_EQ(r.angles[2], -0.3f);
    EXPECT_FLOAT_EQ(r.offset[0], -0.5f);
    EXPECT_FLOAT_EQ(r.offset[2], 0.25f);
    TraceHandle* fixed = Make(Template::Ribbon("flags never-mirrored\n" + body));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->ribbons[0].record.flags & kRibbonMirrored, 0u);
    EXPECT_EQ(fixed->ribbons[0].record.attachment, 10);
    EXPECT_EQ(TraceEngine::GetMirrorWord(4), 0x30114100u);
    // Index 26 lies within the 31 entries, so this 0 is the table's own word and not the answer
    // for an index outside it.
    EXPECT_EQ(TraceEngine::GetMirrorWord(26), 0u);
}

TEST_F(TraceEngineTest, ARestoredRibbonRunsOnWithTheSamePointsAndVertices) {
    const Template t = Template::Ribbon(
        "format colour uv0\nflags wave face-camera\nwave 0.05 0\nwave-frequency 0.7\ndrift 0.01 "
        "0.02\nwidth 0.1 0.02\nduration 30\nlife 12\nlayer 0 wrap clamp linear linear scroll 0.1 "
        "0.2");
    TraceHandle* a = Make(t);
    ASSERT_NE(a, nullptr);
    Run(a, 6);
    std::vector<uint8_t> saved(Engine()->GetStateSize(a));
    ASSERT_FALSE(saved.empty());
    Engine()->SaveState(a, saved.data());
    const float at = owner_.x;
    Run(a, 5);
    std::vector<uint8_t> first(Engine()->GetStateSize(a));
    Engine()->SaveState(a, first.data());

    TraceHandle* b = Make(t);
    ASSERT_NE(b, nullptr);
    Engine()->RestoreState(b, saved.data());
    // RestoreState brings back the trace but not its owner. Putting x back makes the second run
    // add the same steps to the same start, so the floats agree bit for bit and the states can be
    // compared as bytes, without a tolerance.
    owner_.x = at;
    Run(b, 5);
    std::vector<uint8_t> second(Engine()->GetStateSize(b));
    Engine()->SaveState(b, second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::memcmp(a->ribbons[0].vertices, b->ribbons[0].vertices,
                          a->ribbons[0].VertexBytes()),
              0);
}

TEST_F(TraceEngineTest, TheLifetimeIsTheLongestRibbon) {
    TraceHandle* h = Make(Template::Ribbons({"start 2\nduration 10\nlife 5", "duration 4\nlife 30"}));
    ASSERT_NE(h, nullptr);
    // The sums are 2 + 10 + 5 = 17 and 0 + 4 + 30 = 34. The larger sum counts, not the ribbon that
    // starts later or emits longer.
    EXPECT_FLOAT_EQ(TraceEngine::GetLifetime(h), 34.0f);
    EXPECT_FALSE(Engine()->IsFinished(h));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
