// Traces in the sample battle: the mini-fighters' trail elements from their loaded banks, started
// by resource id into a container of the test's own or through the visual-effects unit. The pool
// and the engine's limits, local-space origins, mirroring, foreign handles, a stopped trail left
// in place, a snapshot, and the demo's attacks drawing their strips from the scene factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/system/battle_system.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/vfx/vfx_trace_container.h"
#include "battle/world/vfx/vfx_unit.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle {
namespace {

using Vfx::EffectRecord;
using Vfx::SpawnRequest;
using Vfx::Trace;
using Vfx::TraceContainer;

constexpr uint32_t kPunch = Vfx::MakeResourceId(Vfx::kBankFighter, Vfx::kElementTrace, 0, 1);
constexpr int32_t kJab = 200;

EffectRecord Record(uint32_t flags, int8_t attach = Vfx::kAttachOwner) {
    EffectRecord r{};
    r.Flags = flags;
    r.AttachKind = attach;
    r.EndKind = 2;
    r.LightAnimation = -1;
    return r;
}

class TraceContainerTest : public Testing::SampleBattleTest {
protected:
    void Fight() {
        Begin(0, 1);
        int32_t frame = 0;
        while (!system_->IsFighting() && frame++ < 2000) Frames(1);
        ASSERT_TRUE(system_->IsFighting());
        container_.Init(0);
        container_.SetBattleSetup(system_->GetSetup());
    }
    void TearDown() override {
        container_.Shutdown();
        SampleBattleTest::TearDown();
    }
    SpawnRequest Request(int32_t side = 0) const {
        SpawnRequest request;
        request.owner = Fighter(side);
        request.ownerPlayer = side;
        request.resourcePlayer = side;
        request.ownerSide = side;
        request.attachment = 15;
        return request;
    }
    int32_t Emit(const EffectRecord& record, const SpawnRequest& request, uint32_t id = kPunch) {
        return container_.Emit(id, request, &record, &camera_);
    }
    Trace* Get(int32_t handle) { return static_cast<Trace*>(container_.Get(handle)); }
    // Draws the traces into a frame of the test's own, hands back the sort key they leave and
    // the frame's decoded commands, and puts the fixture's frame back.
    std::vector<std::string> DrawIntoOwnFrame(TraceContainer& traces,
                                              Eva::EmSortKeyParts* key) {
        Eva::EmRenderState* state = State();
        Afx::CommandArena frame;
        EXPECT_EQ(frame.Init(0x20000, 256), 0);
        state->GetWriter()->End();
        state->AttachArena(&frame);
        state->GetWriter()->Begin(0);
        traces.DrawAll(&camera_);
        *key = state->GetSortKeyParts();
        state->EndCommandList();
        std::vector<std::string> lines = Eva::Testing::DecodeArena(frame);
        state->GetWriter()->End();
        state->AttachArena(&arena_);
        state->GetWriter()->Begin(0);
        return lines;
    }

    TraceContainer container_;
    Eva::EmCamera camera_;
};

TEST_F(TraceContainerTest, ThePoolAndTheEnginesSlotsBoundTheLiveTraces) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    EXPECT_EQ(container_.GetCapacity(), Vfx::kTraceCapacity);
    const EffectRecord record = Record(0);
    const int32_t busy = Vfx::TraceEngine::GetInstance()->GetLiveCount();
    std::vector<int32_t> handles;
    for (int32_t i = busy; i < Vfx::kTraceSlots; ++i) handles.push_back(Emit(record, Request()));
    for (std::size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(handles[i], static_cast<int32_t>(i) | Vfx::kTraceHandleKind);
    // 32 live traces: the engine refuses though the pool has free slots.
    EXPECT_EQ(Emit(record, Request()), -1);
    EXPECT_LT(container_.GetActiveCount(), container_.GetCapacity());
    // A handle of another kind names nothing here.
    container_.KillByHandle(0 | 0x1000000, 0);
    EXPECT_EQ(container_.Get(0 | 0x1000000), nullptr);
    EXPECT_EQ(container_.GetActiveCount(), handles.size());
    container_.KillByHandle(handles[3], 0);
    EXPECT_EQ(container_.Get(handles[3]), nullptr);
    // The search starts at the cursor, which the refused start left on the next free slot.
    EXPECT_EQ(Emit(record, Request()), static_cast<int32_t>(handles.size()) | Vfx::kTraceHandleKind);
    // A small pool refuses once its slots are taken, whatever the engine holds.
    container_.ClearAll();
    TraceContainer small;
    small.Init(2);
    small.SetBattleSetup(system_->GetSetup());
    EXPECT_EQ(small.Emit(kPunch, Request(), &record, &camera_), 0 | Vfx::kTraceHandleKind);
    EXPECT_EQ(small.Emit(kPunch, Request(), &record, &camera_), 1 | Vfx::kTraceHandleKind);
    EXPECT_EQ(small.Emit(kPunch, Request(), &record, &camera_), -1);
    small.Shutdown();
    // No record, no camera, no owner where the record needs one, no element: refused.
    EXPECT_EQ(container_.Emit(kPunch, Request(), nullptr, &camera_), -1);
    EXPECT_EQ(container_.Emit(kPunch, Request(), &record, nullptr), -1);
    SpawnRequest orphan = Request();
    orphan.owner = nullptr;
    EXPECT_EQ(Emit(record, orphan), -1);
    EXPECT_EQ(Emit(record, Request(), Vfx::MakeResourceId(Vfx::kBankFighter, 2, 9, 9)), -1);
}

// A record that allows one trace per emitter: the second start for the same resource, owner
// player and attachment replaces the first silently; another attachment keeps its own.
TEST_F(TraceContainerTest, AUniqueEmitterReplacesItsPredecessor) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    const EffectRecord unique = Record(Vfx::kEffectUniqueEmitter);
    const int32_t first = Emit(unique, Request());
    ASSERT_GE(first, 0);
    SpawnRequest foot = Request();
    foot.attachment = 18;
    const int32_t other = Emit(unique, foot);
    ASSERT_GE(other, 0);
    const int32_t second = Emit(unique, Request());
    ASSERT_GE(second, 0);
    ASSERT_NE(second, first) << "the cursor moved on";
    EXPECT_EQ(container_.Get(first), nullptr);
    EXPECT_NE(container_.Get(second), nullptr);
    EXPECT_NE(container_.Get(other), nullptr);
    EXPECT_EQ(container_.GetActiveCount(), 2u);
}

TEST_F(TraceContainerTest, ALocalSpaceTraceTakesTheGroundLineOriginOfItsPosition) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    SpawnRequest request = Request();
    request.position[0] = 3.0f;
    request.position[1] = 2.0f;
    request.position[2] = 1.0f;
    const EffectRecord local = Record(Vfx::kEffectLocalSpace);  // outlives the trace
    const int32_t handle = Emit(local, request);
    ASSERT_GE(handle, 0);
    const Vfx::TraceHandle* trace = Get(handle)->GetTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->origin.x, 3.0f);
    EXPECT_EQ(trace->origin.y, 0.0f);
    EXPECT_EQ(trace->origin.z, 0.0f);
    EXPECT_EQ(trace->origin.w, 1.0f);
    EXPECT_EQ(Get(handle)->GetMatrix().m[3][0], 3.0f);
    EXPECT_EQ(Get(handle)->GetMatrix().m[3][1], 0.0f);
}

TEST_F(TraceContainerTest, AMirroredTraceOfSide1NegatesColumn0) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    const EffectRecord mirrored = Record(Vfx::kEffectMirrored);
    for (const int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        const int32_t handle = Emit(mirrored, Request(side));
        ASSERT_GE(handle, 0);
        const Eva::EmMatrix& m = Get(handle)->GetMatrix();
        EXPECT_EQ(m.m[0][0], side == 1 ? -1.0f : 1.0f);
        EXPECT_EQ(m.m[1][1], 1.0f);
    }
}

TEST_F(TraceContainerTest, AStoppedTrailStaysInPlaceUntilItsPointsAgeOut) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    const EffectRecord record = Record(0);
    const int32_t handle = Emit(record, Request());
    ASSERT_GE(handle, 0);
    for (int32_t i = 0; i < 4; ++i) container_.UpdateAll(&camera_);
    Trace* trace = Get(handle);
    ASSERT_NE(trace, nullptr);
    trace->Stop();
    Vfx::TraceRibbon& ribbon = trace->GetTrace()->ribbons[0];
    ASSERT_GE(ribbon.count, 1);
    EXPECT_EQ(ribbon.emitting, 0);
    const float oldest = ribbon.Point(ribbon.count - 1).position.x;
    const float y = ribbon.Point(0).position.y;
    int32_t frames = 0;
    while (container_.Get(handle) != nullptr && frames < 100) {
        // The owner may move on; the loose ribbon does not follow.
        EXPECT_EQ(ribbon.Point(0).position.y, y);
        container_.UpdateAll(&camera_);
        ++frames;
        if (container_.Get(handle) != nullptr && ribbon.count > 0) {
            EXPECT_LE(ribbon.Point(ribbon.count - 1).position.x, oldest + 1e-4f);
        }
    }
    EXPECT_EQ(container_.Get(handle), nullptr);
    EXPECT_EQ(container_.GetActiveCount(), 0u);
    EXPECT_LE(frames, 10);  // the punch's points live 8 frames
}

TEST_F(TraceContainerTest, ASnapshotBringsBackTheTraceAndItsRibbon) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    const EffectRecord record = Record(0);
    const int32_t handle = Emit(record, Request());
    ASSERT_GE(handle, 0);
    for (int32_t i = 0; i < 3; ++i) container_.UpdateAll(&camera_);
    const GameMementoKey key{4, 2};
    container_.SaveSnapshot(key);
    const Vfx::TraceRibbon& before = Get(handle)->GetTrace()->ribbons[0];
    std::vector<float> saved;
    for (int32_t k = 0; k < before.count; ++k) saved.push_back(before.Point(k).edgeA.x);
    for (int32_t i = 0; i < 20; ++i) container_.UpdateAll(&camera_);
    EXPECT_EQ(container_.Get(handle), nullptr);  // aged out
    container_.RestoreSnapshot(key);
    ASSERT_NE(Get(handle), nullptr);
    const Vfx::TraceRibbon& after = Get(handle)->GetTrace()->ribbons[0];
    ASSERT_EQ(after.count, static_cast<int16_t>(saved.size()));
    for (int32_t k = 0; k < after.count; ++k) EXPECT_EQ(after.Point(k).edgeA.x, saved[k]) << k;
    // An unknown key leaves nothing.
    container_.RestoreSnapshot({9, 9});
    EXPECT_EQ(container_.GetActiveCount(), 0u);
}

// The demo battle: side 0 walks in and jabs; the jab's signal starts the punch trail in the
// unit's trace container, which draws its strip with the ribbon's stride.
// A trace's key comes from its record's blend kind (group) and sub-group flag (sub-group 3, else
// 1), as a particle's does, with the traces' own order.
TEST_F(TraceContainerTest, ATraceDrawsUnderItsRecordsGroupAndSubGroup) {
    ASSERT_NO_FATAL_FAILURE(Fight());
    struct SortCase {
        const char* name;
        int8_t blend;
        uint8_t subGroupFlag;
        uint32_t group;
        uint32_t subGroup;
    };
    const SortCase cases[] = {
        {"plain", 0, 0, 24, 1},
        {"plain in the second sub-group", 0, 1, 24, 3},
        {"behind the stage's effects", 1, 0, 7, 1},
        {"after the effects, second sub-group", 2, 1, 32, 3},
        {"over the background", 3, 0, 16, 1},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        EffectRecord record = Record(0);
        record.BlendKind = c.blend;
        record.SortSubGroup = c.subGroupFlag;
        const int32_t handle = Emit(record, Request());
        ASSERT_GE(handle, 0);
        container_.UpdateAll(&camera_);
        container_.UpdateAll(&camera_);
        ASSERT_NE(Get(handle), nullptr);
        ASSERT_FALSE(Get(handle)->IsFirstFrame());
        Eva::EmSortKeyParts key{};
        DrawIntoOwnFrame(container_, &key);
        EXPECT_EQ(key.group, c.group);
        EXPECT_EQ(key.subGroup, c.subGroup);
        EXPECT_EQ(key.order, Vfx::kTraceSortOrder);
        container_.KillByHandle(handle, 0);
    }
}

TEST_F(TraceContainerTest, TheMiniFightersAttacksLeaveTrails) {
    Begin(0, 1);
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    ASSERT_NE(vfx, nullptr);
    auto* traces = dynamic_cast<TraceContainer*>(vfx->GetContainer(Vfx::kElementTrace));
    ASSERT_NE(traces, nullptr);
    int32_t frame = 0;
    while (!system_->IsFighting() && frame++ < 2000) Frames(1);
    ASSERT_TRUE(system_->IsFighting());
    Chara::Actor* striker = Fighter(0);
    ASSERT_NE(striker, nullptr);
    // The trails measure their projected point from the battle's scene factor.
    system_->SetFadeA(0.5f);
    Eva::EmShaderGlobals* globals =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetShaderGlobals();
    uint32_t seen = 0;
    std::vector<std::string> strips;
    for (int32_t f = 0; f < 90 && strips.empty(); ++f) {
        if (f % 30 == 0)
            striker->ChangeState(Chara::ToInt(Chara::StateKind::ScriptedAction), 0, kJab, nullptr);
        Frames(1);
        seen = std::max(seen, traces->GetActiveCount());
        const Trace* first = traces->GetFirst();
        if (first == nullptr || first->IsFirstFrame() || first->GetTrace()->ribbons[0].count < 2)
            continue;
        // The unit's draw of its traces, recorded into a frame of our own.
        globals->projectedPoint = Eva::EmVector4{};
        Eva::EmSortKeyParts key{};
        const std::vector<std::string> lines = DrawIntoOwnFrame(*traces, &key);
        EXPECT_EQ(globals->projectedPointEnable, 1u);
        const float sceneFactor = system_->GetFadeLevel();
        ASSERT_LT(sceneFactor, 1.0f);
        EXPECT_FLOAT_EQ(globals->projectedPoint.w, sceneFactor);
        for (const std::string& line : lines)
            if (line.rfind("DrawPrimitiveUP 5 ", 0) == 0) strips.push_back(line);
    }
    EXPECT_GT(seen, 0u);
    EXPECT_GT(traces->GetDrawnCount(), 0u);
    ASSERT_FALSE(strips.empty());
    // Type 5 with the punch ribbon's stride (colour and one uv pair: 24 bytes).
    std::istringstream words(strips.front());
    std::string name;
    uint32_t type = 0, triangles = 0, stride = 0;
    words >> name >> type >> triangles >> stride;
    EXPECT_EQ(type, 5u);
    EXPECT_GT(triangles, 0u);
    EXPECT_EQ(stride, 24u);
}

}  // namespace
}  // namespace Prelk::Game::Battle
