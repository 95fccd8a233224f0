/*
 * Drives the loader through acquire, prepare, wait and release against a fake file system, and
 * checks what its lookups, load state and error codes answer. The fixture starts the resource
 * manager and then the loader, and stops them in reverse, since the loader is one static object
 * shared by the tests. Small banks are put together in memory from nested bundles, so a case can
 * spoil one file or one entry and name the failure it expects. Most tests use one fighter's set;
 * others cover stages, the resident common set and a text form compiled into a bank. The last test
 * swaps the fake files for sample data on disk and is skipped when that data has not been built.
 */
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/world/stage/stage_test_support.h"
#include "battle/world/vfx/vfx_bank_writer.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_effect.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_refused_files.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

using Eva::EmWriteBundle;

// Must also stay below the stage count of 30: one id case below looks in the stage group with this
// same index and expects a valid but empty set.
constexpr int32_t kFighter = 9;
// Stages 0 and 2 both have the code TRN, so this one path serves both of their banks.
const std::string kStageBank = "battle\\stage\\TRN.vfx.emz";

// The file number is the position in SetPaths: 0 bank, 1 particle textures, 2 trace textures, 3
// behaviour, 4 light.
std::string FighterPath(int32_t fighter, int file) {
    return MakeFighterPaths(fighter).Files[file];
}

// The body is joined at run time. Written straight after the escapes in one literal, the letters
// "da" of "data" would be read as further hex digits.
std::string Versioned(const char* tag, const std::string& body = "data") {
    return std::string(tag) + "\xFE\xFF" + body;
}
// The element takes its name from the file inside this bundle, without the extension. The key
// under which the bundle is stored in its group does not matter: MakeBank files it as "p" and the
// tests find "spark".
std::string Particle(const char* name) {
    return EmWriteBundle({{std::string(name) + ".eme", Testing::SparkBlock()}});
}
std::string Trace(const char* name) {
    return EmWriteBundle({{std::string(name) + ".btr", Versioned("#BTR", EmptyTraceBody())}});
}
std::string Object(const char* name) {
    return WriteObject(name, {});
}

// Objects: group 0 holds one object. Particles: group 0 item 0 is one particle; group 1 is not
// a container; group 2 item 0 is a list of three particles. Traces: group 0 holds one trace.
std::string MakeBank() {
    // Each level of nesting gives one field of the id: the outer bundle the kind, the next the
    // group, then the item and, inside a list, the sub-item. Particle "c" is group 2, item 0,
    // sub-item 2.
    const std::string objects = EmWriteBundle({{"g0", EmWriteBundle({{"o", Object("crate")}})}});
    const std::string particles = EmWriteBundle({
        {"g0", EmWriteBundle({{"p", Particle("spark")}})},
        {"g1", "not a container"},
        {"g2", EmWriteBundle({{"list", EmWriteBundle({{"a", Particle("a")},
                                                      {"b", Particle("b")},
                                                      {"c", Particle("c")}})}})},
    });
    const std::string traces = EmWriteBundle({{"g0", EmWriteBundle({{"t", Trace("slash")}})}});
    return EmWriteBundle({{"objects", objects}, {"particles", particles}, {"traces", traces}});
}

// A signal-table file whose one effect row names the bank's spark.
std::string MakeSignals() {
    BvsSource source;
    BvsRowSource row;
    // Group 0, item 0 of the particles is the spark that MakeBank writes, so the table and the
    // bank must be changed together. The row is looked up by this id once the set is loaded.
    row.resourceId = MakeResourceId(kBankFighter, kElementParticle, 0, 0);
    row.records.resize(1);
    source.rows = {row};
    BvsSignalSource signal;
    signal.signal = 300;
    signal.entries = {{0, 0, -1, 1.0f}};
    source.signals = {signal};
    return WriteBvs(source);
}

class VfxLoaderTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        // The base fixture goes first because it provides the device that textures are made on;
        // TearDown therefore calls it last.
        Eva::Testing::TextureDeviceTest::SetUp();
        // Banks without particles or traces need no texture banks.
        files_.SetDefaultMaker([](const std::string&) { return EmWriteBundle({}); });
        // The manager must be running before the loader, because Load adds resources to it. The
        // two report success differently: 1 from the manager, 0 from the loader.
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
        ASSERT_EQ(Loader()->Initialize(), 0);
    }
    // Sets that a test leaves acquired are given back here, which lets the next test start from
    // empty slots. The manager must outlive the loader's releases.
    void TearDown() override {
        Loader()->Finalize();
        ResourceManager::GetInstance()->Finalize();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Inside the fixture this function hides the class of the same name, hence the qualified
    // Vfx::Loader.
    static Vfx::Loader* Loader() { return Vfx::Loader::GetInstance(); }
    // Fills in just the fields the loader reads for this kind: a fighter request is resolved
    // through Fighter, a stage request through Target.
    static LoadRequest Fighter(int32_t fighter) {
        LoadRequest request;
        request.Kind = kLoadFighter;
        request.Fighter = fighter;
        return request;
    }
    static LoadRequest Stage(int32_t stage) {
        LoadRequest request;
        request.Kind = kLoadStage;
        request.Target = stage;
        return request;
    }
    // A full fighter set: bank, both texture banks, behaviour and light files.
    void AddFighterFiles(int32_t fighter) {
        // Adding a path again replaces its file, so a test can call this and then spoil one of the
        // five. The bank holds particles and traces, so both texture banks need real content.
        files_.Add(FighterPath(fighter, 0), MakeBank());
        files_.Add(FighterPath(fighter, 1),
                   EmWriteBundle({{"p.dds", Eva::Testing::MakeDds(4, 4)}}));
        files_.Add(FighterPath(fighter, 2),
                   EmWriteBundle({{"t.dds", Eva::Testing::MakeDds(4, 4)}}));
        files_.Add(FighterPath(fighter, 3), MakeSignals());
        files_.Add(FighterPath(fighter, 4), EmWriteBundle({{"light.ema", Versioned("#EMA")}}));
    }
    // Waits until the manager has nothing left to do and then asks once. False can mean two
    // things: the set failed, or it was read but has not been prepared.
    bool Settle(const LoadRequest& request) {
        ResourceManager::GetInstance()->WaitIdle();
        return Loader()->IsLoaded(request);
    }

    Battle::Testing::FakeFileSystem files_;
};

TEST_F(VfxLoaderTest, PathsFollowTheCodeTables) {
    // Each check picks a different file so that all five suffixes are covered. Stage 29 is the
    // last in the table, while stage 30 and fighter 44 are the first values outside and must give
    // empty paths.
    EXPECT_EQ(MakeCommonPaths().Files[2], "battle\\vfx\\CMN.vfx.ttex.emz");
    EXPECT_EQ(MakeStagePaths(3).Files[0], "battle\\stage\\RUS.vfx.emz");
    EXPECT_EQ(MakeStagePaths(28).Files[4], "battle\\stage\\TRN.light.emz");
    EXPECT_EQ(MakeStagePaths(29).Files[3], "battle\\stage\\JUR.vfx.bvs");
    EXPECT_TRUE(MakeStagePaths(30).Files[0].empty());
    EXPECT_TRUE(MakeFighterPaths(44).Files[0].empty());
    // The code is read from the fighter table rather than spelled out, so the test holds if the
    // table changes.
    const std::string code = GetFighterCode(0);
    EXPECT_EQ(MakeFighterPaths(0).Files[1],
              "battle\\chara\\" + code + "\\" + code + ".vfx.ptex.emz");
}

TEST_F(VfxLoaderTest, AFighterSetIsCountedAndFreedByTheLastRelease) {
    AddFighterFiles(kFighter);
    // Two acquires raise the count to 2 but open the bank once. The first release leaves the set
    // usable, and the second empties it.
    Loader()->Acquire(Fighter(kFighter));
    Loader()->Acquire(Fighter(kFighter));
    EXPECT_EQ(files_.Requests(FighterPath(kFighter, 0)), 1);
    Loader()->Prepare(Fighter(kFighter));
    EXPECT_TRUE(Settle(Fighter(kFighter)));
    const auto* signals =
        reinterpret_cast<const BVS_HEADER*>(Loader()->GetBehaviourData(kBankFighter, kFighter));
    ASSERT_NE(signals, nullptr);
    EXPECT_NE(FindEffectRow(signals, MakeResourceId(kBankFighter, kElementParticle, 0, 0)),
              nullptr);
    EXPECT_NE(Loader()->GetLightData(kBankFighter, kFighter), nullptr);

    Loader()->Release(Fighter(kFighter));
    ASSERT_NE(Loader()->GetVfxResource(kBankFighter, kFighter), nullptr);
    Loader()->Release(Fighter(kFighter));
    EXPECT_EQ(Loader()->GetVfxResource(kBankFighter, kFighter), nullptr);
    EXPECT_EQ(Loader()->GetSet(kBankFighter, kFighter)->UseCount, 0);
    // The file may be given back after Release returns, so the count of releases is read once the
    // manager is idle. It must be exactly 1 despite the two users.
    ResourceManager::GetInstance()->WaitIdle();
    EXPECT_EQ(files_.Find(FighterPath(kFighter, 0))->releases.load(), 1);
}

TEST_F(VfxLoaderTest, StagesSharingACodeKeepSeparateSetsThatWaitForPrepare) {
    files_.Add(kStageBank, EmWriteBundle({}));
    // Sets belong to stage numbers, not to codes. Both stages read the same TRN bank, yet each
    // opens it for itself and owns its own resource.
    Loader()->Acquire(Stage(0));
    Loader()->Acquire(Stage(2));
    EXPECT_EQ(files_.Requests(kStageBank), 2);
    VfxResource* first = Loader()->GetVfxResource(kBankStage, 0);
    VfxResource* second = Loader()->GetVfxResource(kBankStage, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetName(), "TRN.vfx.emz");

    // Without Prepare the bank stops at the loaded state even when the manager is idle. Preparing
    // stage 0 leaves stage 2 waiting, and the load-all request then releases the rest.
    EXPECT_FALSE(Settle(Stage(0)));
    EXPECT_EQ(first->GetState(), kResourceLoaded);
    Loader()->Prepare(Stage(0));
    EXPECT_TRUE(Settle(Stage(0)));
    EXPECT_FALSE(Loader()->IsLoaded(Stage(2)));
    LoadRequest all;
    all.Kind = kLoadAll;
    Loader()->Prepare(all);
    EXPECT_TRUE(Settle(Stage(2)));
    // Out of bounds and other kinds count as loaded.
    EXPECT_TRUE(Loader()->IsLoaded(Stage(30)));
    // Neither request names a set, and a request without a set has nothing to wait for.
    EXPECT_TRUE(Loader()->IsLoaded(Fighter(-1)));
}

TEST_F(VfxLoaderTest, EntriesAreFoundByTheirIdBits) {
    AddFighterFiles(kFighter);
    Loader()->Acquire(Fighter(kFighter));
    Loader()->Prepare(Fighter(kFighter));
    ASSERT_TRUE(Settle(Fighter(kFighter)));

    // The plain numbers are bank 2 for fighters and kind 1 for particles, followed by group and
    // item. The index passed beside the id picks which fighter's set is searched.
    const ParticleElement* spark = Loader()->FindEntryType1(MakeResourceId(2, 1, 0, 0), kFighter);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->Name, "spark");
    ASSERT_NE(spark->Template, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spark->Template), 4), "#EME");
    EXPECT_NE(spark->Textures, nullptr);

    struct Case {
        const char* what;
        uint32_t id;
        int type;
        const char* name;  // null: not found
    };
    // The misses stop at different points. Kind 2 asked as a particle fails on the kind bits, and
    // bank 3 names no group of sets. Bank 1 finds stage 9, whose set holds no bank, and the others
    // reach the fighter's bank but match no element there.
    const Case cases[] = {
        {"list item, sub-item 2", MakeResourceId(2, 1, 2, 0, 2), 1, "c"},
        {"list item, sub-item 3 does not exist", MakeResourceId(2, 1, 2, 0, 3), 1, nullptr},
        {"group that is no container", MakeResourceId(2, 1, 1, 0), 1, nullptr},
        {"group past the holders", MakeResourceId(2, 1, 3, 0), 1, nullptr},
        {"trace id asked as a particle", MakeResourceId(2, 2, 0, 0), 1, nullptr},
        {"trace", MakeResourceId(2, 2, 0, 0), 2, "slash"},
        {"object", MakeResourceId(2, 0, 0, 0), 0, "crate"},
        {"particle id asked as an object", MakeResourceId(2, 1, 0, 0), 0, nullptr},
        {"stage set that is empty", MakeResourceId(1, 1, 0, 0), 1, nullptr},
        {"no such group of sets", MakeResourceId(3, 1, 0, 0), 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays null when the lookup finds nothing, so one check below serves all three element
        // types.
        const std::string* name = nullptr;
        if (c.type == 0) {
            if (const ObjectElement* e = Loader()->FindEntryType0(c.id, kFighter)) name = &e->Name;
        } else if (c.type == 1) {
            if (const ParticleElement* e = Loader()->FindEntryType1(c.id, kFighter))
                name = &e->Name;
        } else if (const TraceElement* e = Loader()->FindEntryType2(c.id, kFighter)) {
            name = &e->Name;
        }
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(*name, c.name);
        }
    }
}

// An object is made of its model (with the four attachment nodes), its material set bound to
// the model and its two animations; the bank's pose sizes cover its largest model. A part that
// is missing or faulty fails the whole bank.
TEST_F(VfxLoaderTest, ObjectsAreBuiltFromTheirModelMaterialsAndAnimations) {
    // These parts are sound, and the faulty cases below are made by cutting, swapping or leaving
    // out one of them. Both animation files hold two animations, which is the count checked on the
    // built object.
    const std::string model = WriteObjectModel();
    const std::string materials = WriteEmptyMaterials();
    const std::string skeletal = WriteAnimations(0, {20, 10});
    const std::string material = WriteAnimations(3, {20, 10});
    // Wraps one object as group 0, item 0 of the objects, the place the id below points to.
    auto bank = [](const std::string& object) {
        return EmWriteBundle(
            {{"objects", EmWriteBundle({{"g0", EmWriteBundle({{"ring", object}})}})}});
    };
    auto object = [&](std::vector<Eva::EmBundleEntry> entries) { return EmWriteBundle(entries); };
    // The false flag marks an entry that takes up its slot but has no data. It is needed because
    // an object's parts go by position: textures, model, materials, then the two animations.
    const Eva::EmBundleEntry none{"", "", false};
    struct Case {
        const char* what;
        std::string bank;
        const char* fault;  // null: builds
    };
    // An entry left off the end differs from one that is present but absent. Without animation
    // entries the object builds, while an absent animation entry fails it. Materials are required,
    // so both forms fail there with the same message.
    const Case cases[] = {
        {"model, materials, two animations",
         bank(object({none, {"ring.emo", model}, {"ring.emm", materials}, {"a.ema", skeletal},
                      {"b.ema", material}})),
         nullptr},
        {"without animations", bank(object({none, {"ring.emo", model}, {"ring.emm", materials}})),
         nullptr},
        {"no material set", bank(object({none, {"ring.emo", model}})), "no material set"},
        {"material set absent", bank(object({none, {"ring.emo", model}, none})),
         "no material set"},
        {"faulty material set",
         bank(object({none, {"ring.emo", model}, {"ring.emm", "#EMM\xFE\xFF"}})),
         "material set is faulty"},
        {"model cut short",
         bank(object({none, {"ring.emo", model.substr(0, model.size() / 2)}, {"m", materials}})),
         "model is faulty"},
        {"animation slot absent",
         bank(object({none, {"ring.emo", model}, {"ring.emm", materials}, none})),
         "animation is missing"},
        {"animation of the wrong tag",
         bank(object({none, {"ring.emo", model}, {"ring.emm", materials}, {"a", model}})),
         "animation is missing"},
        {"animation cut short",
         bank(object({none, {"ring.emo", model}, {"ring.emm", materials},
                      {"a.ema", skeletal.substr(0, 24)}})),
         "animation is faulty"},
        {"textures that are no bundle",
         bank(object({{"t", "garbage"}, {"ring.emo", model}, {"ring.emm", materials}})),
         "no bundle"},
    };
    const uint32_t id = MakeResourceId(kBankFighter, kElementObject, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files_.Add(FighterPath(kFighter, 0), c.bank);
        Loader()->Acquire(Fighter(kFighter));
        Loader()->Prepare(Fighter(kFighter));
        // A failed bank is never built, so Settle gives false for it even though the manager has
        // finished.
        EXPECT_EQ(Settle(Fighter(kFighter)), c.fault == nullptr);
        // Taken in the cases that build as well, so that each round sees only its own failures.
        const auto failures = ResourceManager::GetInstance()->TakeFailures();
        if (c.fault != nullptr) {
            ASSERT_FALSE(failures.empty());
            EXPECT_NE(failures.back().text.find(c.fault), std::string::npos)
                << failures.back().text;
        } else {
            const ObjectElement* ring = Loader()->FindEntryType0(id, kFighter);
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->Name, "ring");
            ASSERT_NE(ring->Model, nullptr);
            ASSERT_NE(ring->Materials, nullptr);
            // The good cases put an absent entry in the texture slot, and the object builds
            // without textures of its own.
            EXPECT_EQ(ring->Textures, nullptr);
            EXPECT_EQ(ring->RootNode, 0);
            for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(ring->Nodes[n], n);
            // The expectation is read from the case's label, so rewording "two animations" would
            // change what is checked.
            const bool animated = std::string(c.what).find("two") != std::string::npos;
            for (const auto& player : ring->Animations) {
                EXPECT_EQ(player != nullptr, animated);
                if (player != nullptr) {
                    EXPECT_EQ(player->GetAnimationCount(), 2);
                }
            }
            // The starting values show that sizes are raised and not overwritten. Bones go from 2
            // to the model's 5, meshes stay at 9 because the model has fewer, and slots rise from
            // 0 to the model's count.
            int32_t bones = 2, meshes = 9, slots = 0;
            Loader()->GetVfxResource(kBankFighter, kFighter)->GetPoseSizes(&bones, &meshes, &slots);
            EXPECT_EQ(bones, ring->Model->GetBoneCount());
            EXPECT_EQ(bones, 5);
            EXPECT_EQ(meshes, 9);  // raised only
            EXPECT_EQ(slots, ring->Model->GetMaterialSlotCount());
        }
        // The set must be empty before the next round. Otherwise Acquire would just raise the
        // count and keep the old bank instead of reading the new one.
        Loader()->Release(Fighter(kFighter));
        ResourceManager::GetInstance()->WaitIdle();
    }
}

// A bank compiled from its text form: empty group entries keep the group numbers of the groups
// after them, a list item's elements take sub-items 0, 1, 2, and the light file holds one
// animation per light line.
TEST_F(VfxLoaderTest, ABankFromItsTextFormBuildsWithTheRightIds) {
    // In the source below the leading "empty" under objects takes group 0, so crate and ring
    // become items 0 and 1 of group 1. Two empties put the trace in group 2. The list is a single
    // item, and its three particles share item 0 of group 0.
    BankFiles files;
    std::string error;
    ASSERT_TRUE(CompileBankSource(R"(
objects
empty
group
object crate
object ring sequences 5
particles
group
list burst
particle a
particle b
particle c
end
traces
empty
empty
group
trace slash
light flash 12
light pulse 4 4
)",
                                  &files, &error))
        << error;
    files_.Add(FighterPath(kFighter, 0), files.bank);
    files_.Add(FighterPath(kFighter, 1), EmWriteBundle({{"p.dds", Eva::Testing::MakeDds(4, 4)}}));
    files_.Add(FighterPath(kFighter, 2), EmWriteBundle({{"t.dds", Eva::Testing::MakeDds(4, 4)}}));
    files_.Add(FighterPath(kFighter, 3), MakeSignals());
    files_.Add(FighterPath(kFighter, 4), files.lights);
    Loader()->Acquire(Fighter(kFighter));
    Loader()->Prepare(Fighter(kFighter));
    ASSERT_TRUE(Settle(Fighter(kFighter)));
    const VfxResource* bank = Loader()->GetVfxResource(kBankFighter, kFighter);
    ASSERT_NE(bank, nullptr);
    // Empty groups still get a holder, which is what keeps the later group numbers in place: two
    // for the objects and three for the traces.
    EXPECT_EQ(bank->GetObjectHolders().size(), 2u);
    EXPECT_TRUE(bank->GetObjectHolders()[0].Elements().empty());
    EXPECT_EQ(bank->GetTraceHolders().size(), 3u);
    struct Case {
        uint32_t id;
        const char* name;
    };
    for (const Case& c : {Case{MakeResourceId(2, 0, 1, 0), "crate"},
                          Case{MakeResourceId(2, 0, 1, 1), "ring"},
                          Case{MakeResourceId(2, 1, 0, 0, 0), "a"},
                          Case{MakeResourceId(2, 1, 0, 0, 2), "c"},
                          Case{MakeResourceId(2, 2, 2, 0), "slash"}}) {
        SCOPED_TRACE(c.name);
        const std::string* name = nullptr;
        // The three lookups can run one after another because each rejects ids of another kind, so
        // at most one of them sets the name.
        if (const ObjectElement* e = Loader()->FindEntryType0(c.id, kFighter)) name = &e->Name;
        if (const ParticleElement* e = Loader()->FindEntryType1(c.id, kFighter)) name = &e->Name;
        if (const TraceElement* e = Loader()->FindEntryType2(c.id, kFighter)) name = &e->Name;
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, c.name);
    }
    const ObjectElement* ring = Loader()->FindEntryType0(MakeResourceId(2, 0, 1, 1), kFighter);
    ASSERT_NE(ring, nullptr);
    // Only ring was given sequences in the text, so it has animations and crate has none.
    EXPECT_NE(ring->Animations[0], nullptr);
    EXPECT_EQ(Loader()->FindEntryType0(MakeResourceId(2, 0, 1, 0), kFighter)->Animations[0],
              nullptr);
    std::size_t size = 0;
    const uint8_t* lights = Loader()->GetLightData(kBankFighter, kFighter, &size);
    ASSERT_NE(lights, nullptr);
    // The two light lines become animations 0 and 1, and index 2 is the first one past them.
    for (int32_t index : {0, 1}) EXPECT_NE(FindLightAnimation(lights, size, index, nullptr), nullptr);
    EXPECT_EQ(FindLightAnimation(lights, size, 2, nullptr), nullptr);
    Loader()->Release(Fighter(kFighter));

    // Lines the form does not allow are refused with their line number.
    struct Bad {
        const char* text;
        const char* reason;
    };
    for (const Bad& bad : {Bad{"group", "line 1: \"group\" comes before"},
                           Bad{"objects\nobject ring", "line 2: an item needs a group"},
                           Bad{"objects\ngroup\nparticle p", "line 3: a particle in the wrong"},
                           Bad{"particles\ngroup\nlist l\nparticle p", "line 4: the list \"l\""},
                           Bad{"particles\ngroup\nend", "line 3: no list to end"},
                           Bad{"objects\ngroup\nobject o sequences 0", "line 3: \"0\" is no"},
                           Bad{"light flash", "line 1: a light needs"},
                           Bad{"traces\nempty\ntrace t", "line 3: an item needs a group"}}) {
        SCOPED_TRACE(bad.text);
        EXPECT_FALSE(CompileBankSource(bad.text, &files, &error));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the expected text.
        EXPECT_EQ(error.rfind(bad.reason, 0), 0u) << error;
    }
}

TEST_F(VfxLoaderTest, TheCommonSetIsResidentAndBuildsAtOnce) {
    files_.Add("battle\\vfx\\CMN.vfx.emz", EmWriteBundle({}));
    // No Prepare follows, because LoadResident allows the build itself. ReleaseAll further down
    // must leave this set alone; UnloadResident is the call that empties it.
    Loader()->LoadResident();
    ResourceManager::GetInstance()->WaitIdle();
    VfxResource* resource = Loader()->GetVfxResource(kBankCommon, 0);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetState(), kResourceBuilt);
    EXPECT_NE(Loader()->GetVfxData(kBankCommon, 0), nullptr);
    Loader()->ReleaseAll();
    EXPECT_NE(Loader()->GetVfxResource(kBankCommon, 0), nullptr);
    Loader()->UnloadResident();
    EXPECT_EQ(Loader()->GetVfxResource(kBankCommon, 0), nullptr);
}

// A failed or malformed file is reported through GetError instead of a silent wait.
TEST_F(VfxLoaderTest, AFailedSetIsReported) {
    struct Case {
        const char* what;
        int file;           // the file that is spoilt
        int readError;      // the file fails with this, or
        std::string bytes;  // arrives with these bytes
        int32_t error;
    };
    std::string outside = MakeBank();
    {
        // The value is far larger than the bank, so the entry's end falls outside it. The offset
        // 36 depends on the bundle's layout and on objects being the first entry.
        const uint32_t huge = 0x7FFFFFF0u;  // the objects container's size
        std::memcpy(outside.data() + 36, &huge, 4);
    }
    // Read errors must come through unchanged, so -6 stays -6, while files that arrive malformed
    // share one code. The texture bank is not a resource of the set itself, so its -7 has to reach
    // GetError through the effect bank.
    const Case cases[] = {
        {"bank fails", 0, -6, "", -6},
        {"particle texture bank fails", 1, -7, "", -7},
        {"light file fails", 4, -8, "", -8},
        {"bank is no bundle", 0, 0, "#EMX", kResourceErrorBadFile},
        {"entry outside the bank", 0, 0, outside, kResourceErrorBadFile},
        {"light file is no bundle", 4, 0, "light", kResourceErrorBadFile},
        {"signal-table file is cut short", 3, 0, MakeSignals().substr(0, 40),
         kResourceErrorBadFile},
        {"signal-table file is no table", 3, 0, "#BVS signals", kResourceErrorBadFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All five files are renewed each round and one is then replaced, so damage from the round
        // before does not carry over.
        AddFighterFiles(kFighter);
        Battle::Testing::FakeFile* file = files_.Add(FighterPath(kFighter, c.file));
        if (c.readError != 0)
            file->FailWith(c.readError);
        else
            file->Arrive(c.bytes);
        Loader()->Acquire(Fighter(kFighter));
        Loader()->Prepare(Fighter(kFighter));
        EXPECT_FALSE(Settle(Fighter(kFighter)));
        EXPECT_EQ(Loader()->GetError(Fighter(kFighter)), c.error);
        ResourceManager::GetInstance()->TakeFailures();
        Loader()->Release(Fighter(kFighter));
        // Once released, the set has no resources left to ask, so the error goes with them.
        EXPECT_EQ(Loader()->GetError(Fighter(kFighter)), 0);
        ResourceManager::GetInstance()->WaitIdle();  // the files go before they are replaced
    }

    // Particles without a particle texture bank cannot be built.
    files_.Add(FighterPath(1, 0), MakeBank());
    Loader()->Acquire(Fighter(1));
    Loader()->Prepare(Fighter(1));
    EXPECT_FALSE(Settle(Fighter(1)));
    EXPECT_EQ(Loader()->GetError(Fighter(1)), kResourceErrorBadFile);
    const auto failures = ResourceManager::GetInstance()->TakeFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.back().text.find("texture bank"), std::string::npos) << failures.back().text;
    Loader()->Release(Fighter(1));
}

// An effect block the particle engine would refuse does not fail its bank: its element keeps
// its id without an effect (nothing starts from it), the other effects keep theirs, and each
// refusal is reported once under the bank's path and the element's id.
TEST_F(VfxLoaderTest, ARefusedEffectBlockIsReportedAndLeavesItsElementWithoutAnEffect) {
    // The list of refused files outlasts a single test, so it is cleared before the checks and
    // again at the end.
    Eva::EmForgetRefusedFiles();
    const std::string spark = Testing::SparkBlock();
    std::string newer = spark;
    newer[6] = 2;  // the version's high half
    auto element = [](const char* name, const std::string& block) {
        return EmWriteBundle({{std::string(name) + ".eme", block}});
    };
    // The three elements are items 0, 1 and 2 of group 0. The sound one comes first, followed by
    // one cut to 40 bytes and one with a changed version.
    const std::string bank = EmWriteBundle({{"objects", EmWriteBundle({})},
                                            {"particles", EmWriteBundle({{"g0", EmWriteBundle({
                                                {"a", element("whole", spark)},
                                                {"b", element("cut", spark.substr(0, 40))},
                                                {"c", element("newer", newer)},
                                            })}})}});
    AddFighterFiles(kFighter);
    files_.Add(FighterPath(kFighter, 0), bank);
    Loader()->Acquire(Fighter(kFighter));
    Loader()->Prepare(Fighter(kFighter));
    ASSERT_TRUE(Settle(Fighter(kFighter)));
    // A refused effect must not count as a failure of the bank: the set loads and the manager has
    // nothing to report.
    EXPECT_TRUE(ResourceManager::GetInstance()->TakeFailures().empty());

    const struct {
        const char* name;
        const char* why;  // null: taken
    } cases[] = {
        {"whole", nullptr},
        {"cut", "record outside the block"},
        {"newer", "unknown version"},
    };
    const VfxResource* resource = Loader()->GetVfxResource(kBankFighter, kFighter);
    ASSERT_NE(resource, nullptr);
    const std::vector<VfxResource::RefusedEffect>& refused = resource->GetRefusedEffects();
    ASSERT_EQ(refused.size(), 2u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const uint32_t id = MakeResourceId(kBankFighter, kElementParticle, 0, i);
        const ParticleElement* e = Loader()->FindEntryType1(id, kFighter);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Name, cases[i].name);
        char key[64];
        // The same text serves two checks. With the path in front it is the key in the list of
        // refused files; without its leading space it is the name kept in the bank's own list.
        std::snprintf(key, sizeof key, " particle 0x%08X", id);
        EXPECT_EQ(Eva::EmWasFileRefused((resource->GetPath() + key).c_str()),
                  cases[i].why != nullptr);
        if (cases[i].why == nullptr) {
            EXPECT_NE(e->Template, nullptr);
            continue;
        }
        // The element is still found under its id and keeps its name, so the ids of its neighbours
        // do not shift. It just has no effect data.
        EXPECT_EQ(e->Template, nullptr);
        EXPECT_EQ(e->TemplateSize, 0u);
        // Item 0 was accepted, so the refusals lag one behind the items: item 1 is entry 0 and
        // item 2 is entry 1.
        EXPECT_EQ(refused[i - 1].which, key + 1);
        const std::string& why = refused[i - 1].why;
        EXPECT_NE(why.find(std::string("\"") + cases[i].name + "\""), std::string::npos) << why;
        EXPECT_NE(why.find(cases[i].why), std::string::npos) << why;
    }
    Loader()->Release(Fighter(kFighter));
    Eva::EmForgetRefusedFiles();
}

// Group, item and sub-item own 8 bits each of a resource id: 256 of each are named, and a bank
// with a 257th (whose id would be another element's) is refused.
TEST_F(VfxLoaderTest, TheIdFieldsBoundGroupsItemsAndSubItems) {
    // Names end in their position, so the last of 256 is "o255" or "s255" and a lookup by id can
    // be checked by name.
    auto objects = [](int count, const char* prefix) {
        std::vector<Eva::EmBundleEntry> entries;
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            entries.push_back({name, Object(name.c_str())});
        }
        return EmWriteBundle(entries);
    };
    auto bank = [](const std::vector<Eva::EmBundleEntry>& groups) {
        return EmWriteBundle({{"objects", EmWriteBundle(groups)}});
    };
    // The groups after the first are not even containers. They still count towards the limit,
    // since each one takes up a group number.
    std::vector<Eva::EmBundleEntry> manyGroups(257, {"g", "not a container"});
    manyGroups.front() = {"g0", objects(1, "first")};
    struct Case {
        const char* what;
        std::string bytes;
        bool builds;
    };
    const Case cases[] = {
        {"256 items", bank({{"g0", objects(256, "o")}}), true},
        {"257 items", bank({{"g0", objects(257, "o")}}), false},
        {"256 sub-items", bank({{"g0", EmWriteBundle({{"list", objects(256, "s")}})}}), true},
        {"257 sub-items", bank({{"g0", EmWriteBundle({{"list", objects(257, "s")}})}}), false},
        {"257 groups", bank(manyGroups), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files_.Add(FighterPath(kFighter, 0), c.bytes);
        Loader()->Acquire(Fighter(kFighter));
        Loader()->Prepare(Fighter(kFighter));
        EXPECT_EQ(Settle(Fighter(kFighter)), c.builds);
        if (c.builds) {
            // Read from the label: the sub-item cases put their objects inside a list, so the last
            // one is sub-item 255 of item 0 instead of item 255.
            const bool list = std::string(c.what).find("sub") != std::string::npos;
            const uint32_t last = list ? MakeResourceId(kBankFighter, kElementObject, 0, 0, 255)
                                       : MakeResourceId(kBankFighter, kElementObject, 0, 255);
            const ObjectElement* element = Loader()->FindEntryType0(last, kFighter);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->Name, list ? "s255" : "o255");
        } else {
            EXPECT_EQ(Loader()->GetError(Fighter(kFighter)), kResourceErrorBadFile);
            const auto failures = ResourceManager::GetInstance()->TakeFailures();
            ASSERT_FALSE(failures.empty());
            EXPECT_NE(failures.back().text.find("more than 256"), std::string::npos)
                << failures.back().text;
        }
        Loader()->Release(Fighter(kFighter));
        ResourceManager::GetInstance()->WaitIdle();
    }
}

// The common set is resident and no request loads it, yet a battle plays its effects: the
// common request waits for it and fails with it, whether its bank is missing or corrupt.
TEST_F(VfxLoaderTest, TheCommonRequestAnswersForTheCommonSet) {
    // This request cannot load the set. LoadResident does that in each round, and the request only
    // asks about its state.
    LoadRequest common;
    common.Kind = kLoadCommon;
    const std::string bank = "battle\\vfx\\CMN.vfx.emz";
    struct Case {
        const char* what;
        int readError;
        std::string bytes;
        int32_t error;
    };
    const Case cases[] = {
        {"missing", -6, "", -6},
        {"no bundle", 0, "garbage", kResourceErrorBadFile},
        {"truncated", 0, MakeBank().substr(0, 40), kResourceErrorBadFile},
        {"good", 0, EmWriteBundle({}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path gets a new file each round: one that fails to read, two that are malformed
        // and a sound empty bundle.
        Battle::Testing::FakeFile* file = files_.Add(bank);
        if (c.readError != 0)
            file->FailWith(c.readError);
        else
            file->Arrive(c.bytes);
        Loader()->LoadResident();
        EXPECT_EQ(Settle(common), c.error == 0);
        EXPECT_EQ(Loader()->GetError(common), c.error);
        ResourceManager::GetInstance()->TakeFailures();
        // Brings the use count back to 0. Without this the next LoadResident would find the set in
        // use and never read the next file.
        Loader()->UnloadResident();
        ResourceManager::GetInstance()->WaitIdle();
    }
}

// The common set, every stage's set and every fighter's set build from the built sample data
// through the engine's file loader, and their elements are found by id.
TEST_F(VfxLoaderTest, EverySampleSetBuilds) {
    const std::filesystem::path data = Stage::Testing::FindSampleStageData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    // The loader's paths are relative, so the sample folder has to be the working folder while
    // they are opened.
    Prelk::Testing::ScopedWorkingFolder folder(data);
    Stage::Testing::ResourceFolder folders;
    Eva::IEmFilePathList* previous = Eva::EmSetFilePathList(&folders);
    Eva::EmAssetSignList::SetForTesting({});
    Eva::EmFileLoader::Initialize(nullptr);
    // Null takes the fake opener and probe out of use, so that files come from disk through the
    // engine's file loader.
    SetResourceFileOpener(nullptr);
    SetResourceFileProbe(nullptr);
    Loader()->LoadResident();
    // Everything is acquired before anything is prepared, and one load-all request then lets all
    // the banks build. The common set has already been allowed by LoadResident.
    for (int32_t stage = 0; stage < kVfxStageCount; ++stage) Loader()->Acquire(Stage(stage));
    for (int32_t fighter = 0; fighter < kVfxFighterCount; ++fighter)
        Loader()->Acquire(Fighter(fighter));
    LoadRequest all;
    all.Kind = kLoadAll;
    Loader()->Prepare(all);
    ResourceManager::GetInstance()->WaitIdle();
    // Each failure is added as its own entry with path and text, so one run lists all the broken
    // sample files.
    for (const ResourceFailure& f : ResourceManager::GetInstance()->TakeFailures())
        ADD_FAILURE() << f.path << ": " << f.text;
    for (int32_t stage = 0; stage < kVfxStageCount; ++stage) {
        EXPECT_TRUE(Loader()->IsLoaded(Stage(stage))) << stage;
        // Kind 2 is a trace, so each stage's sample bank must have one at group 0, item 0. The
        // fighters are checked for a particle and an object in the same place.
        EXPECT_NE(Loader()->FindEntryType2(MakeResourceId(kBankStage, 2, 0, 0), stage), nullptr);
    }
    for (int32_t fighter = 0; fighter < kVfxFighterCount; ++fighter) {
        EXPECT_TRUE(Loader()->IsLoaded(Fighter(fighter))) << fighter;
        const ParticleElement* spark =
            Loader()->FindEntryType1(MakeResourceId(kBankFighter, 1, 0, 0), fighter);
        ASSERT_NE(spark, nullptr) << fighter;
        EXPECT_EQ(spark->Name, "spark");
        const ObjectElement* ring =
            Loader()->FindEntryType0(MakeResourceId(kBankFighter, 0, 0, 0), fighter);
        ASSERT_NE(ring, nullptr) << fighter;
        EXPECT_NE(ring->Model, nullptr);
    }
    EXPECT_NE(Loader()->FindEntryType1(MakeResourceId(kBankCommon, 1, 0, 0), 0), nullptr);
    // The sets are released here and not left to TearDown, because the engine's file loader is
    // shut down below and must still be running while they go. Initialize then gives TearDown a
    // loader it can finalize as usual.
    Loader()->Finalize();
    ResourceManager::GetInstance()->WaitIdle();
    ASSERT_EQ(Loader()->Initialize(), 0);
    Eva::EmFileLoader::Shutdown();
    Eva::EmAssetSignList::ResetForTesting();
    // The path list in use is a local object of this test, so the previous one must be put back
    // before it goes out of scope.
    Eva::EmSetFilePathList(previous);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
