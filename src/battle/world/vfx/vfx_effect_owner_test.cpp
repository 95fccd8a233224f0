// The effect base against its owners in a battle: an effect that freezes with its owner, an
// effect on a VFX object, the screen-depth correction, and the effect's light through its
// clock, its end and the snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/view/light_unit.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_unit.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_bundle.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

class Records {
public:
    explicit Records(const std::vector<BvsRecordSource>& records) {
        BvsSource source;
        for (const BvsRecordSource& record : records) source.rows.push_back({0, {record}});
        const std::string bytes = WriteBvs(source);
        words_.resize((bytes.size() + 3) / 4);
        std::memcpy(words_.data(), bytes.data(), bytes.size());
    }
    const EffectRecord* Get(int32_t i) const {
        const auto* header = reinterpret_cast<const BVS_HEADER*>(words_.data());
        return GetRecord(GetEffectTable(header) + i, 0);
    }

private:
    std::vector<uint32_t> words_;
};

BvsRecordSource Attached(int32_t attach, uint32_t flags, uint8_t endKind = 1) {
    BvsRecordSource source;
    source.record.AttachKind = static_cast<int8_t>(attach);
    source.record.Flags = flags;
    source.record.EndKind = endKind;
    return source;
}

// A VFX object as the effects see it.
class FakeObject final : public Action::Actor, public IObjectOwner {
public:
    int32_t GetActorType() const override { return kActorTypeVfxObject; }
    bool IsObjectActive() const override { return active; }
    const float* GetObjectAttachmentPoint(int32_t attachment) const override {
        lastAttachment = attachment;
        return point;
    }
    int32_t GetObjectVisible() const override { return visible; }
    int32_t GetObjectAnimation(float* frame) const override {
        *frame = animationFrame;
        return animation;
    }

    bool active = true;
    float point[4] = {3.0f, 1.5f, -2.0f, 1.0f};
    int32_t visible = 0;
    int32_t animation = 0;
    float animationFrame = 0.0f;
    mutable int32_t lastAttachment = -99;
};

// A light file ("#EMB" of "#EMA"): entry 0 is not an animation, entry 1 has clips of 10 and 5
// frames, entry 2 three clips of 4.
std::string LightBank() {
    auto animation = [](std::initializer_list<int> frameCounts) {
        Eva::EmAnimationFileSource file;
        file.components = 4;
        for (int frames : frameCounts) {
            Eva::EmAnimationSource clip;
            clip.name = "clip" + std::to_string(file.animations.size());
            clip.kind = Eva::kEmAnimationLight;
            clip.frameCount = static_cast<uint16_t>(frames);
            Eva::EmTrackSource x;
            x.axis = 0;
            x.frames = {0, static_cast<uint16_t>(frames)};
            x.values = {0.0f, 1.0f};
            clip.tracks = {x};
            file.animations.push_back(clip);
        }
        return Eva::EmWriteAnimationFile(file);
    };
    return Eva::EmWriteBundle({{"none.bin", std::string(16, '\0')},
                               {"glow.ema", animation({10, 5})},
                               {"pulse.ema", animation({4, 4, 4})}});
}

class VfxEffectOwnerTest : public Testing::BattleSystemTestBase {
protected:
    void BeforeSystemStart() override {
        System::SetUnitCreator(kUnitLight, &Light::Unit::Create);
        System::SetUnitCreator(kUnitVfx, &Unit::Create);
    }
    // The lights of the light unit.
    int32_t LightCount() const { return Light::GetLightUnit()->GetCount(); }
};

TEST_F(VfxEffectOwnerTest, AFreezingEffectStandsStillWhileItsOwnerIsStopped) {
    ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
    const Records records({Attached(kAttachOwner, kEffectFreezeWithOwner),
                           Attached(kAttachOwner, 0), Attached(kAttachWorld, kEffectFreezeWithOwner)});
    FakeObject owner;
    owner.StartStopTimer(0x50000);
    ASSERT_TRUE(owner.IsStopTimerActive());
    SpawnRequest request;
    request.owner = &owner;
    struct Case {
        int32_t record;
        int32_t firstResult;  // what the first frame answers
        bool frozen;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 0, false}, Case{2, 0, false}}) {
        SCOPED_TRACE(c.record);
        Effect effect;
        effect.Setup(request, records.Get(c.record));
        EXPECT_EQ(effect.UpdateSpeed(), c.firstResult);
        EXPECT_EQ(effect.UpdateSpeed(), 1);
        if (c.frozen)
            EXPECT_EQ(effect.GetSpeed(), 0);
        else
            EXPECT_NE(effect.GetSpeed(), 0);
    }
    // A stopping effect lets go of its owner unless it keeps following while it stops.
    owner.StartStopTimer(0x50000);
    Effect stopping;
    stopping.Setup(request, records.Get(0));
    stopping.UpdateSpeed();
    Effect::Memento memento = Effect::ConstructMemento();
    stopping.SaveMemento(&memento);
    memento.flags |= kEffectStopping;
    memento.firstFrame = 0;
    stopping.RestoreMemento(&memento);
    stopping.UpdateSpeed();
    EXPECT_NE(stopping.GetSpeed(), 0);
}

TEST_F(VfxEffectOwnerTest, AnEffectOnAVfxObjectFollowsItUntilItEnds) {
    ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
    const Records records({Attached(kAttachObject, 0, 0), Attached(kAttachCamera, 0, 0)});
    FakeObject object;
    SpawnRequest request;
    request.owner = &object;
    request.attachment = 2;
    Effect effect;
    effect.Setup(request, records.Get(0));
    EXPECT_EQ(effect.TrackOwner(nullptr), 1);
    EXPECT_EQ(object.lastAttachment, 2);
    EXPECT_FLOAT_EQ(effect.GetPosition()[0], 3.0f);
    EXPECT_FLOAT_EQ(effect.GetPosition()[2], -2.0f);
    EXPECT_EQ(effect.IsVisible(), 0);
    // End kind 0: only the ended object lets the effect go.
    EXPECT_FALSE(effect.IsOwnedBy(&object, -1));
    object.active = false;
    EXPECT_TRUE(effect.IsOwnedBy(&object, -1));
    EXPECT_TRUE(effect.IsOwnedBy(&object, 2));
    EXPECT_FALSE(effect.IsOwnedBy(&object, 3));
    EXPECT_EQ(effect.TrackOwner(nullptr), 0);
    // A record of end kind 0 whose attach kind has no bit of 3 is never let go by an ordinary
    // stop.
    Effect onCamera;
    onCamera.Setup(request, records.Get(1));
    EXPECT_FALSE(onCamera.IsOwnedBy(&object, -1));
}

// Camera at (0, 1, -10) looking down +z: the effect at depth 10 is drawn as if its matrix's
// origin, at depth 20, stood at the effect's depth: its x (1) is scaled by 1 + m, m the scene
// factor, so the offset is m.
TEST_F(VfxEffectOwnerTest, TheScreenDepthCorrectionMovesTheEffectToItsReferenceDepth) {
    ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
    const Records records({Attached(kAttachWorld, kEffectScreenDepth)});
    Eva::EmCamera camera;
    camera.SetEye({0.0f, 1.0f, -10.0f, 1.0f});
    camera.SetTarget({0.0f, 1.0f, 0.0f, 1.0f});  // left dirty: the correction rebuilds it
    SpawnRequest request;
    request.position[0] = 1.0f;
    request.position[1] = 1.0f;
    Eva::EmMatrix far;
    far.SetIdentity();
    far.m[3][0] = 1.0f;
    far.m[3][1] = 1.0f;
    far.m[3][2] = 10.0f;
    for (float fade : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(fade);
        system_->SetFadeA(fade);
        const float m = system_->GetFadeLevel();
        EXPECT_EQ(m == 0.0f, fade == 0.0f);
        Effect effect;
        effect.Setup(request, records.Get(0));
        effect.ProjectScreenOffset(far, &camera);
        EXPECT_NEAR(effect.GetScreenOffset(), m, 1e-4f);
    }
    system_->SetFadeA(1.0f);
    // A matrix at the effect's own depth needs no correction; no camera, nothing.
    Effect same;
    same.Setup(request, records.Get(0));
    Eva::EmMatrix near = far;
    near.m[3][2] = 0.0f;
    same.ProjectScreenOffset(near, &camera);
    EXPECT_NEAR(same.GetScreenOffset(), 0.0f, 1e-4f);
    same.ProjectScreenOffset(far, nullptr);
    EXPECT_NEAR(same.GetScreenOffset(), 0.0f, 1e-4f);
}

TEST_F(VfxEffectOwnerTest, AnEffectsLightRunsOnItsClockEndsAndFollowsTheSnapshot) {
    ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
    ASSERT_NE(Light::GetLightUnit(), nullptr);
    const std::string bank = LightBank();
    const auto* bankBytes = reinterpret_cast<const uint8_t*>(bank.data());
    BvsRecordSource world = Attached(kAttachWorld, 0);
    world.record.LightAnimation = 1;
    BvsRecordSource onObject = Attached(kAttachObject, kEffectFollowPosition);
    onObject.record.LightAnimation = 1;
    BvsRecordSource notAnimation = world;
    notAnimation.record.LightAnimation = 0;
    BvsRecordSource pastTheEnd = world;
    pastTheEnd.record.LightAnimation = 3;
    BvsRecordSource pulse = world;
    pulse.record.LightAnimation = 2;
    const Records records({world, onObject, notAnimation, pastTheEnd, pulse});
    const int32_t before = LightCount();

    // Entries that are no light animation start nothing.
    for (int32_t r : {2, 3}) {
        Effect none;
        none.Setup(SpawnRequest{}, records.Get(r), bankBytes, bank.size());
        EXPECT_EQ(none.GetLight(), nullptr);
    }
    EXPECT_EQ(LightCount(), before);

    SpawnRequest request;
    request.position[0] = 2.0f;
    Effect effect;
    effect.Setup(request, records.Get(0), bankBytes, bank.size());
    Light::Instance* light = effect.GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(static_cast<Light::InstanceImpl*>(light)->GetGroup(), Light::kGroupEffect);
    EXPECT_EQ(light->GetAnimationCount(), 2);
    // A world effect hands its speed to the light, which then runs on the light unit's clock.
    effect.UpdateSpeed();
    effect.UpdateSpeed();
    effect.AdvanceAnimation();
    EXPECT_FLOAT_EQ(light->GetSpeed(), static_cast<float>(effect.GetSpeed()) / 65536.0f);
    EXPECT_FLOAT_EQ(light->GetPosition()->x, 2.0f);
    light->SetFrame(4.0f);

    // The snapshot with the light, then the effect reset: the light ends hard and goes.
    Effect::Memento withLight = Effect::ConstructMemento();
    ASSERT_EQ(effect.SaveMemento(&withLight), 1);
    EXPECT_EQ(withLight.hasLight, 1);
    effect.Reset(1);
    float timeLeft = 0.0f;
    EXPECT_EQ(light->GetMode(&timeLeft), Light::kModeTimed);
    EXPECT_EQ(effect.GetLight(), nullptr);
    // Restored into the effect without light: a new light from the same animation, in the
    // saved state.
    ASSERT_EQ(effect.RestoreMemento(&withLight), 1);
    Light::Instance* again = effect.GetLight();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, light);
    EXPECT_FLOAT_EQ(again->GetFrame(), 4.0f);
    // A snapshot without light ends the light the effect has.
    Effect plain;
    plain.Setup(request, records.Get(0));
    Effect::Memento withoutLight = Effect::ConstructMemento();
    plain.SaveMemento(&withoutLight);
    EXPECT_EQ(withoutLight.hasLight, 0);
    effect.RestoreMemento(&withoutLight);
    EXPECT_EQ(effect.GetLight(), nullptr);
    EXPECT_EQ(again->GetMode(&timeLeft), Light::kModeTimed);
    EXPECT_EQ(effect.RestoreMemento(nullptr), 0);
    EXPECT_EQ(effect.SaveMemento(nullptr), 0);
    // Reused for an effect with another light, the snapshot brings back the saved light's
    // animation.
    effect.Reset(0);
    effect.Setup(request, records.Get(4), bankBytes, bank.size());
    ASSERT_NE(effect.GetLight(), nullptr);
    EXPECT_EQ(effect.GetLight()->GetAnimationCount(), 3);
    effect.RestoreMemento(&withLight);
    ASSERT_NE(effect.GetLight(), nullptr);
    EXPECT_EQ(effect.GetLight()->GetAnimationCount(), 2);
    EXPECT_FLOAT_EQ(effect.GetLight()->GetFrame(), 4.0f);

    // On an object the light takes the object's animation and frame; past the last animation
    // it ends.
    FakeObject object;
    object.animation = 0;
    object.animationFrame = 12.0f;  // two frames into clip 1
    SpawnRequest owned;
    owned.owner = &object;
    Effect follower;
    follower.Setup(owned, records.Get(1), bankBytes, bank.size());
    Light::Instance* followed = follower.GetLight();
    ASSERT_NE(followed, nullptr);
    EXPECT_FLOAT_EQ(followed->GetSpeed(), 0.0f);
    follower.AdvanceAnimation();
    EXPECT_EQ(followed->GetCurrentAnimation(), 1);
    EXPECT_FLOAT_EQ(followed->GetFrame(), 2.0f);
    object.animation = 1;
    object.animationFrame = 6.0f;
    follower.AdvanceAnimation();
    EXPECT_EQ(follower.GetLight(), nullptr);
    EXPECT_EQ(followed->GetMode(&timeLeft), Light::kModeTimed);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
