// The stage's effects: ids that change with every reuse of a slot, looping effects started
// again the frame they end, temporary effects gone at a round start, shared material sets
// counted, the 128-slot limit, and the draw under the low-resolution groups.
#include "battle/world/stage/stage_effect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/world/stage/stage_effect_library.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "data/tables/stage_table.h"
#include "engine/em_refused_files.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_source.h"
#include "render/assets/eme_compiler.h"
#include "render/assets/em_material_test_support.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_state_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

std::string Effect(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(Eva::EmeCompile(text, &out, &error)) << error;
    return out;
}

std::string Materials(const std::vector<std::vector<std::string>>& lines) {
    Eva::EmMaterialSource source;
    std::string error;
    for (const auto& words : lines) EXPECT_EQ(source.TakeDirective(words, &error), 1) << error;
    return source.Write();
}

class StageEffectTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        Eva::Testing::MaterialTest::SetUp();
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({256, 1024, 1024}, nullptr), 1);
        // An effect with an emitter plays on; one without records ends as soon as it updates.
        lasting_ = Effect("effect\nnode sphere\n  lifetime -1\n  rate 1\n  node billboard\n  end\nend\n");
        empty_ = Effect("effect\n");
        identity_.SetIdentity();
    }
    void TearDown() override {
        manager_.ReleaseAll();
        Eva::EmEffectManager::GetInstance()->Shutdown();
        Eva::Testing::MaterialTest::TearDown();
    }
    EffectSlot* Make(const std::string& data, const std::string* material = nullptr) {
        return manager_.CreateEffect(data.data(), material != nullptr ? material->data() : nullptr,
                                     material != nullptr ? material->size() : 0, nullptr);
    }
    void Update() { manager_.Update(1.0f, identity_); }

    EffectManager manager_;
    std::string lasting_;
    std::string empty_;
    Eva::EmMatrix identity_;
};

TEST_F(StageEffectTest, AReusedSlotGetsANewIdAndTheOldOneFindsNothing) {
    EffectSlot* first = Make(lasting_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 256u + 1u) << "slot 0, generation 1";
    ASSERT_NE(first->instance, nullptr);
    const uint32_t old = first->id;
    EXPECT_EQ(manager_.Find(old), first);
    manager_.Release(first);
    EXPECT_EQ(manager_.Find(old), first) << "live until the next update";
    Update();
    EXPECT_EQ(manager_.Find(old), nullptr);
    EffectSlot* second = Make(lasting_);
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->id, old + 1);
    EXPECT_EQ(manager_.Find(old), nullptr);
    // The generation wraps inside its byte.
    for (int i = 0; i < 255; ++i) {
        manager_.Release(second);
        Update();
        second = Make(lasting_);
    }
    EXPECT_EQ(second->id, 256u + 1u);
    // Ids that were never given find nothing.
    EXPECT_EQ(manager_.Find(0), nullptr);
    EXPECT_EQ(manager_.Find(512u + 1u), nullptr);
}

TEST_F(StageEffectTest, EndedEffectsGoUnlessTheyLoopAndTemporaryOnesGoAtRoundStart) {
    struct Case {
        const char* name;
        bool emptyData;
        uint32_t flags;
        bool aliveAfterUpdate;
        bool aliveAfterRound;
    };
    const Case cases[] = {
        {"an ended effect goes", true, 0, false, false},
        {"a looping one starts again", true, kEffectLoop, true, true},
        {"a playing one stays", false, 0, true, true},
        {"a temporary one goes at the round start", false, kEffectTmp, true, false},
        {"a killed loop ends when its instance does", true, kEffectLoop | 0x100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectSlot* slot = Make(c.emptyData ? empty_ : lasting_);
        ASSERT_NE(slot, nullptr);
        const uint32_t id = slot->id;
        slot->flags = c.flags & 0xFF;
        if ((c.flags & 0x100) != 0) manager_.Kill(slot);
        for (int frame = 0; frame < 3; ++frame) {
            Update();
            EXPECT_EQ(manager_.Find(id) != nullptr, c.aliveAfterUpdate) << frame;
            if (manager_.Find(id) != nullptr) {
                EXPECT_NE(slot->instance, nullptr);
            }
        }
        manager_.KillRoundEffects();
        EXPECT_EQ(manager_.Find(id) != nullptr, c.aliveAfterRound);
        manager_.ReleaseAll();
        EXPECT_EQ(manager_.GetUsedCount(), 0);
    }
    // No effect data: the slot is made, and goes with the next update.
    EffectSlot* none = manager_.CreateEffect(nullptr, nullptr, 0, nullptr);
    ASSERT_NE(none, nullptr);
    const uint32_t id = none->id;
    Update();
    EXPECT_EQ(manager_.Find(id), nullptr);
}

TEST_F(StageEffectTest, EffectsOfOneMaterialDataShareASetUntilTheLastGoes) {
    const std::string materials = Materials({{"material", "Smoke", "Plain"}});
    const std::string other = Materials({{"material", "Spark", "Plain"}});
    EffectSlot* a = Make(lasting_, &materials);
    EffectSlot* b = Make(lasting_, &materials);
    EffectSlot* c = Make(lasting_, &other);
    ASSERT_NE(a->materialSet, nullptr);
    EXPECT_EQ(a->materialSet, b->materialSet);
    EXPECT_NE(a->materialSet, c->materialSet);
    EffectMaterialPool& pool = manager_.GetMaterialPool();
    EXPECT_EQ(pool.GetUsedCount(), 2);
    EXPECT_EQ(pool.GetReferences(a->materialSet), 2);
    Eva::EmMaterialSet* shared = a->materialSet;
    manager_.Release(a);
    Update();
    EXPECT_EQ(pool.GetReferences(shared), 1);
    EXPECT_EQ(pool.GetUsedCount(), 2);
    manager_.Release(b);
    Update();
    EXPECT_EQ(pool.GetReferences(shared), 0);
    EXPECT_EQ(pool.GetUsedCount(), 1);
    // A set made ahead of time stays while an effect comes and goes.
    Eva::EmMaterialSet* ahead = pool.Acquire(materials.data(), materials.size());
    EffectSlot* d = Make(lasting_, &materials);
    EXPECT_EQ(d->materialSet, ahead);
    manager_.Release(d);
    Update();
    EXPECT_EQ(pool.GetReferences(ahead), 1);
    // Data that is no material library gives no set; the effect plays with its own.
    const std::string junk = "not a library";
    EffectSlot* e = Make(lasting_, &junk);
    EXPECT_EQ(e->materialSet, nullptr);
    EXPECT_NE(e->instance, nullptr);
}

TEST_F(StageEffectTest, The129thEffectIsNotMade) {
    for (int i = 0; i < kEffectSlotCount; ++i) ASSERT_NE(Make(lasting_), nullptr) << i;
    EXPECT_EQ(Make(lasting_), nullptr);
    EXPECT_EQ(manager_.GetUsedCount(), kEffectSlotCount);
}

TEST_F(StageEffectTest, LowResolutionMaterialsDrawUnderTheirOwnGroups) {
    const std::string lowRez =
        Materials({{"material", "Smoke", "Plain"}, {"material_flag", "LowRez"}});
    const std::string smoke =
        Materials({{"material", "Fog", "Plain"}, {"material_flag", "LowRezSmoke"}});
    const std::string plain = Materials({{"material", "Spark", "Plain"}});
    Make(lasting_, &lowRez);
    Make(lasting_, &smoke);
    Make(lasting_, &plain);
    Update();
    StartFrame();
    State()->SetSortKeyParts(0, 16, 0, 0);
    const uint32_t flagsBefore = View()->viewFlags;
    manager_.Draw(View(), identity_);
    const Eva::EmSortKeyParts after = State()->GetSortKeyParts();
    EXPECT_EQ(after.group, 16u) << "the key comes back";
    EXPECT_EQ(after.subGroup, 0u);
    State()->EndCommandList();
    const std::vector<std::string> lines = Eva::Testing::DecodeArena(*System()->GetCommandArena());
    const auto has = [&lines](const std::string& key) {
        for (const std::string& l : lines)
            if (l == key) return true;
        return false;
    };
    EXPECT_TRUE(has("key 0 26 1 0"));
    EXPECT_TRUE(has("key 0 27 1 0"));
    // The view's switches are as they were, and no effect's material set is left on it.
    EXPECT_EQ(View()->overrideMaterialSet, nullptr);
    EXPECT_EQ(View()->overrideTextureList, nullptr);
    EXPECT_EQ(View()->viewFlags, flagsBefore);
    PlayFrame();
}

// Effect blocks come from the stage pack: one that fails the load check never reaches the
// particle engine, which reads records at their offsets.
TEST_F(StageEffectTest, APackBlockFailingTheLoadCheckMakesNoParticles) {
    const std::string good = lasting_;
    std::string badMagic = good;
    badMagic[0] = 'X';
    const struct {
        const char* what;
        std::string bytes;
        size_t size;
        bool taken;
    } cases[] = {
        {"whole", good, good.size(), true},
        {"cut short", good, good.size() / 2, false},
        {"header only", good, 8, false},
        {"wrong magic", badMagic, badMagic.size(), false},
    };
    for (const auto& c : cases) {
        const auto* block = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(CheckedEffectBlock(block, static_cast<uint32_t>(c.size)) != nullptr, c.taken)
            << c.what;
    }
    EXPECT_EQ(CheckedEffectBlock(nullptr, 64), nullptr);
    // A slot made from the refused block has no instance to update or draw.
    EffectSlot* slot = manager_.CreateEffect(
        CheckedEffectBlock(reinterpret_cast<const uint8_t*>(badMagic.data()),
                           static_cast<uint32_t>(badMagic.size())),
        nullptr, 0, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->instance, nullptr);
    Update();
}

// `Effect.Create` over the stage pack: a block the particle engine would refuse makes no
// effect (0, no slot) and is reported once under the pack's path and the entry's name or
// number; a whole block makes an effect with its instance.
TEST_F(StageEffectTest, ARefusedPackBlockMakesNoEffectAndIsReported) {
    Eva::EmForgetRefusedFiles();
    std::string newer = lasting_;
    newer[6] = 2;  // the version's high half
    const std::string pack = Eva::EmWriteBundle({{"WHOLE.eme", lasting_},
                                                 {"CUT.eme", lasting_.substr(0, 40)},
                                                 {"NEWER.eme", newer}});
    Testing::StandaloneStage stage(3);
    stage->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
    Testing::LuaRunner lua;
    EffectManager* effects = stage->GetEffectManager();
    ASSERT_NE(effects, nullptr);
    const std::string archive = MakeStageArchivePath(GetStageCode(3));
    const struct {
        const char* what;
        const char* argument;  // as the script passes it
        const char* key;       // the report's path after the archive's; null: made
    } cases[] = {
        {"whole", "\"WHOLE.eme\"", nullptr},
        {"cut short", "\"cut.eme\"", " entry \"cut.eme\""},
        {"newer version", "2", " entry 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.key != nullptr) {
            EXPECT_FALSE(Eva::EmWasFileRefused((archive + c.key).c_str()));
        }
        const std::string made = lua.Eval(std::string("Effect.Create(\"FX\", ") + c.argument + ")");
        if (c.key == nullptr) {
            ASSERT_NE(made, "0");
            const EffectSlot* slot = effects->Find(static_cast<uint32_t>(std::stoul(made)));
            ASSERT_NE(slot, nullptr);
            EXPECT_NE(slot->instance, nullptr);
        } else {
            EXPECT_EQ(made, "0");
            EXPECT_TRUE(Eva::EmWasFileRefused((archive + c.key).c_str()));
        }
    }
    EXPECT_EQ(effects->GetUsedCount(), 1);
    effects->ReleaseAll();
    Eva::EmForgetRefusedFiles();
}

// `Effect` from scripts: too few arguments make nothing (nil); a file the pack lacks still
// makes an effect, one without data that draws nothing; a full manager answers 0; the base
// word "WORLD" in any case is the world, any other word the stage base; the flag setters take
// booleans and numbers alike, 0 clearing.
TEST_F(StageEffectTest, ScriptsMakeAndSetEffectsWithinTheLibrarysRules) {
    const std::string pack = Eva::EmWriteBundle({{"SMOKE.eme", lasting_}});
    Testing::StandaloneStage stage(3);
    stage->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
    Testing::LuaRunner lua;
    EffectManager* effects = stage->GetEffectManager();
    ASSERT_NE(effects, nullptr);

    EXPECT_EQ(lua.Eval("Effect.Create()"), "nil");
    EXPECT_EQ(lua.Eval("Effect.Create(\"FX\")"), "nil") << "a name without a file";
    EXPECT_EQ(effects->GetUsedCount(), 0);

    ASSERT_EQ(lua.Run("missing = Effect.Create(\"GONE\", \"NOPE.eme\")"), "");
    const std::string missing = lua.Eval("missing");
    ASSERT_NE(missing, "0");
    ASSERT_NE(missing, "nil");
    const EffectSlot* empty = effects->Find(static_cast<uint32_t>(std::stoul(missing)));
    ASSERT_NE(empty, nullptr) << "a file the pack lacks still makes an effect";
    EXPECT_EQ(empty->effectData, nullptr);
    EXPECT_EQ(empty->instance, nullptr);
    EXPECT_STREQ(empty->name, "GONE");
    EXPECT_EQ(lua.Eval("Effect.IsAlive(missing)"), "true");

    ASSERT_EQ(lua.Run("fx = Effect.Create(\"FX\", \"smoke.eme\")"), "");
    const EffectSlot* slot = effects->Find(static_cast<uint32_t>(std::stoul(lua.Eval("fx"))));
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot->instance, nullptr) << "pack names are found in any case";

    const struct {
        const char* call;   // run with the effect as its first argument
        int32_t baseType;   // the slot's base afterwards
        uint32_t flags;     // the slot's flags afterwards
    } steps[] = {
        {"SetBaseType(fx, \"STAGE\")", 1, 0},
        {"SetBaseType(fx, \"world\")", 0, 0},
        {"SetBaseType(fx, \"RING\")", 1, 0},
        {"SetBaseType(fx, 0)", 0, 0},
        {"Loop(fx, true)", 0, kEffectLoop},
        {"SetTmp(fx, 1)", 0, kEffectLoop | kEffectTmp},
        {"Loop(fx, 0)", 0, kEffectTmp},
        {"MoveAll(fx, true)", 0, kEffectTmp | kEffectMoveAll},
        {"SetTmp(fx, false)", 0, kEffectMoveAll},
        // A stale id or none changes nothing.
        {"Loop(missing + 1, true)", 0, kEffectMoveAll},
        {"SetBaseType(nil, \"STAGE\")", 0, kEffectMoveAll},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        ASSERT_EQ(lua.Run(std::string("Effect.") + step.call), "");
        EXPECT_EQ(slot->baseType, step.baseType);
        EXPECT_EQ(slot->flags, step.flags);
    }

    // The manager full: 0, and nothing else changes.
    while (effects->GetUsedCount() < kEffectSlotCount)
        ASSERT_NE(lua.Eval("Effect.Create(\"FILL\", 1)"), "0");
    EXPECT_EQ(lua.Eval("Effect.Create(\"FX\", \"SMOKE.eme\")"), "0");
    EXPECT_EQ(effects->GetUsedCount(), kEffectSlotCount);
    effects->ReleaseAll();
}

// A held effect emits from its holder's bone in world coordinates; with MoveAll it keeps its
// own offset and moves whole with the bone; once the holder is destroyed it is back in its own
// frame.
TEST_F(StageEffectTest, AHeldEffectFollowsItsHoldersBoneUntilTheHolderGoes) {
    ObjectManager objects;
    Object* holder = objects.CreateObject();
    ASSERT_NE(holder, nullptr);
    Testing::BuildProp(*holder);
    const float at[4] = {3.0f, 0.0f, -2.0f, 1.0f};
    holder->SetPosition(at);
    objects.UpdateAll();
    manager_.SetHolderSource(&objects);
    EffectSlot* slot = Make(lasting_);
    ASSERT_NE(slot, nullptr);
    slot->translation[1] = 0.5f;
    const int32_t head = holder->GetModel()->FindBone("HEAD");
    manager_.Hold(slot, holder, head);
    const Eva::EmMatrix bone = Testing::BoneWorld(*holder, "HEAD");
    ASSERT_NEAR(bone.m[3][0], 3.0f, 1e-4f);
    Update();
    const Eva::EmVector4 emitted = slot->instance->GetPosition();
    EXPECT_NEAR(emitted.x, bone.m[3][0] + 0.5f * bone.m[1][0], 1e-4f);
    EXPECT_NEAR(emitted.y, bone.m[3][1] + 0.5f * bone.m[1][1], 1e-4f);
    EXPECT_NEAR(emitted.z, bone.m[3][2] + 0.5f * bone.m[1][2], 1e-4f);
    Eva::EmMatrix held;
    ASSERT_TRUE(manager_.GetHolderMatrix(*slot, &held));
    EXPECT_FLOAT_EQ(held.m[3][1], bone.m[3][1]);
    slot->flags |= kEffectMoveAll;
    Update();
    EXPECT_FLOAT_EQ(slot->instance->GetPosition().y, 0.5f);
    objects.DestroyObject(holder);
    EXPECT_FALSE(manager_.GetHolderMatrix(*slot, &held));
    slot->flags &= ~kEffectMoveAll;
    Update();
    EXPECT_FLOAT_EQ(slot->instance->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(slot->instance->GetPosition().y, 0.5f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
