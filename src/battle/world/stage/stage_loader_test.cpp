/*
 * Builds stages against fake files, with the resource manager's own thread doing the work, then
 * checks the loader's state, the textures, the render parameters and the error texts. The first
 * fixture drives the loader directly: Acquire requests the files, Prepare allows the build, and
 * waiting for the manager to go idle replaces polling. An observer called on the resource thread
 * records the build's steps or holds the build at a chosen one. The last fixture goes through the
 * battle system instead, so the same build is reached by way of a battle request. The loader, the
 * manager, the render parameters and the script limits are shared by the whole process, so each
 * test has to put back what it changes.
 */
#include "battle/world/stage/stage_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_test_support.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "battle/world/stage/stage_unit.h"
#include "data/tables/stage_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/hostile_lua_scripts.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::MakeStageArchive;
using Testing::MakeTextureArchive;

// Has to agree with the two paths below and with the "RUS" given to MakeStageArchive, since the
// build looks for scripts named after the stage's code, such as RUS_SetupParam.lua.
constexpr int32_t kStage = 3;  // "RUS"
const std::string kArchive = "battle/stage/STG_RUS.emz";
const std::string kTextures = "battle/stage/STG_RUS.tex.emz";

// Runs first. PARAM_RAN is a global left behind as a probe: the object script asserts that it is
// nil, so a Lua state shared by both scripts would fail the build. The second flare element asks
// for texture 7 on purpose, past the two textures of the LENSFLARE bundle that AddStage makes.
const char* const kParamScript = R"(
Setup.SetHemiUpper(1, 0.25, 0.5, 0.75)
Setup.SetFog(true, 5, 50, 1, 0, 0, 0, 1, 0)
Setup.SetLensFlare(true, 2, 1, 2, 3,  false, 1, 2.0, 0.5, 0.8,  true, 7, 1, 1, 1)
PARAM_RAN = true
)";
// Runs second, in a state of its own.
const char* const kObjScript = R"(
assert(PARAM_RAN == nil)
Setup.SetHemiUpper(1, 1, 1, 1)
Setup.SetAmbOcl(0.1, 0.2, 0.3)
)";

class StageLoaderTest : public Eva::Testing::TextureDeviceTest {
protected:
    // The manager comes up before the loader, and the stage unit exists before any build, because
    // the build puts its textures into the unit's pool and its flare.
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        RenderParam::Reset();
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
        ASSERT_EQ(Loader()->Initialize(), 0);
        unit_ = dynamic_cast<Unit*>(Unit::Create());
        BattleSetup setup;
        setup.Block.Stage = kStage;
        unit_->Init(setup);
    }
    // The observer is static and would otherwise be called by the next test's builds with captures
    // that are gone. The unit goes down first, as its Terminate waits for a running build, then
    // the loader and the manager in the reverse order of SetUp.
    void TearDown() override {
        Loader::SetBuildObserverForTesting(nullptr);
        unit_->Terminate();
        unit_->Destroy();
        Loader()->Finalize();
        ResourceManager::GetInstance()->Finalize();
        RenderParam::Reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Shares its name with the class, so inside the fixture plain Loader is this function and the
    // return type needs Stage::Loader. Loader:: still reaches the class, because a name in front
    // of :: is looked up among types and namespaces only.
    static Stage::Loader* Loader() { return Stage::Loader::GetInstance(); }
    static LoadRequest StageRequest(int32_t stage = kStage) {
        LoadRequest request;
        request.Kind = kLoadStage;
        request.Target = stage;
        return request;
    }
    // Each pair is a bundle's name and its number of textures. RUS_CUBE.emb and LENSFLARE.emb get
    // special treatment in the build (cube map and lens flare), while wall.emb is an ordinary
    // texture entry.
    void AddStage(const std::string& param = kParamScript, const std::string& obj = kObjScript) {
        files_.Add(kTextures, MakeTextureArchive(
                                  {{"RUS_CUBE.emb", 1}, {"LENSFLARE.emb", 2}, {"wall.emb", 1}}));
        files_.Add(kArchive, MakeStageArchive("RUS", param, obj));
    }
    // Acquire, Prepare and wait for the resource thread; whether the stage is loaded.
    bool Build(int32_t stage = kStage) {
        // WaitIdle here is the manager's: it returns when the thread has nothing left to step,
        // which is also the case after a failure, so a failed build gives false and not a hang.
        // The acquisition stays with the caller, who releases it.
        Loader()->Acquire(StageRequest(stage));
        Loader()->Prepare(StageRequest(stage));
        ResourceManager::GetInstance()->WaitIdle();
        return Loader()->IsLoaded(StageRequest(stage));
    }

    // Acquires and prepares the stage and returns once the resource thread has reached the
    // start of `step`, where it stays until `ReleaseBuild`.
    void BuildUntil(const std::string& step) {
        // The callback is kept in a std::function, which must be copyable, so the promise sits
        // behind a shared pointer and the go signal is a shared future. The shared pointer also
        // keeps the promise alive after this method returns, while the observer is still
        // installed. A step that came twice would set the promise twice and throw, so `step` must
        // name one that occurs once in the build.
        auto reached = std::make_shared<std::promise<void>>();
        std::future<void> there = reached->get_future();
        Loader::SetBuildObserverForTesting(
            [reached, step, go = goOn_.get_future().share()](int32_t, const std::string& at) {
                if (at != step) return;
                reached->set_value();
                go.wait();
            });
        Loader()->Acquire(StageRequest());
        Loader()->Prepare(StageRequest());
        there.wait();
    }
    // Call it once, after BuildUntil and before anything that waits for the build to end: until
    // then the resource thread sits in the observer and the idle signal cannot come.
    void ReleaseBuild() { goOn_.set_value(); }

    Battle::Testing::FakeFileSystem files_;
    Unit* unit_ = nullptr;

private:
    // Good for a single BuildUntil and ReleaseBuild per test, since a promise gives out its future
    // once and is set once. GoogleTest makes a new fixture object for each test, which renews it.
    std::promise<void> goOn_;
};

TEST_F(StageLoaderTest, BuildRegistersTexturesAndRunsParamThenObjOnTheResourceThread) {
    std::mutex lock;
    std::vector<std::string> steps;
    std::vector<std::thread::id> threads;
    // Runs on the resource thread, hence the lock. Once Build has returned, that thread is idle
    // and the vectors are read without it.
    Loader::SetBuildObserverForTesting([&](int32_t stage, const std::string& step) {
        std::lock_guard<std::mutex> hold(lock);
        steps.push_back(std::to_string(stage) + " " + step);
        threads.push_back(std::this_thread::get_id());
    });
    AddStage();
    ASSERT_TRUE(Build());
    EXPECT_EQ(Loader()->GetError(StageRequest()), 0);
    EXPECT_EQ(Loader::GetCurrentStage(), kStage);

    const std::vector<std::string> expected = {"3 texture RUS_CUBE.emb", "3 texture LENSFLARE.emb",
                                               "3 texture wall.emb", "3 script RUS_SetupParam.lua",
                                               "3 script RUS_SetupObj.lua"};
    EXPECT_EQ(steps, expected);
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());

    // Textures in the stage unit's pool; the texture archive is let go once they are in.
    TexturePool* pool = unit_->GetTexturePool();
    EXPECT_EQ(pool->GetCount(), 3);
    EXPECT_GE(files_.Find(kTextures)->releases.load(), 1);
    // The lookup ignores case: the entry was registered as RUS_CUBE.emb.
    ASSERT_NE(TexturePool::Find("ruS_cube.EMB"), nullptr);
    EXPECT_EQ(RenderParam::GetCubeMap(), TexturePool::Find("RUS_CUBE.emb")->GetTexture(0));

    // The lens flare set up with its bundle, then configured by the parameter script.
    LensFlare* flare = unit_->GetLensFlare();
    EXPECT_EQ(flare->GetTextureList(), pool->FindList("LENSFLARE.emb"));
    EXPECT_EQ(flare->GetTextureCount(), 2);
    // The script's SetLensFlare call read in order: true enables the flare, 2 is the element
    // count, 1, 2, 3 the position, then five values for each element. The first element is false,
    // 1, 2.0, 0.5, 0.8, so it is not hidden, uses texture 1 and has alpha 0.8.
    EXPECT_EQ(flare->IsEnabled(), 1);
    EXPECT_EQ(flare->GetElementCount(), 2);
    EXPECT_EQ(flare->GetElements()[0].TextureIndex, 1);
    EXPECT_FLOAT_EQ(flare->GetElements()[0].Alpha, 0.8f);
    EXPECT_EQ(flare->GetElements()[1].TextureIndex, 0);  // 7 is past the bundle's textures
    EXPECT_EQ(flare->GetElements()[1].Hidden, 1);
    EXPECT_FLOAT_EQ(unit_->GetLensFlarePosition()[2], 3.0f);

    // Both scripts' values reached the render parameters, the object script's last.
    RenderParam::HemiLight hemi{};
    ASSERT_TRUE(RenderParam::GetHemiLight(1, &hemi));
    // The parameter script had set 0.25 here, so a 1 shows that the object script ran after it and
    // wrote to the same light.
    EXPECT_FLOAT_EQ(hemi.Upper[0], 1.0f);
    EXPECT_FLOAT_EQ(hemi.Upper[3], 1.0f);
    RenderParam::Fog fog{};
    RenderParam::GetFog(&fog);
    // Fog is set by the parameter script alone, so its values must survive the object script's
    // run. After the distances 5 and 50 come two colours, (1, 0, 0) and (0, 1, 0), and ColorB[1]
    // is the 1 in the second.
    EXPECT_EQ(fog.Enable, 1);
    EXPECT_FLOAT_EQ(fog.Far, 50.0f);
    EXPECT_FLOAT_EQ(fog.ColorB[1], 1.0f);
    float occlusion[4] = {};
    RenderParam::GetAmbientOcclusion(occlusion);
    EXPECT_FLOAT_EQ(occlusion[2], 0.3f);
    // SetAmbOcl was given three values, so the fourth keeps its 0.
    EXPECT_FLOAT_EQ(occlusion[3], 0.0f);

    // The unit binds the archive the loader holds.
    size_t size = 0;
    const uint8_t* archive = Loader()->GetArchive(&size, kStage);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(size, files_.Find(kArchive)->bytes.size());
    unit_->BindResources(BattleSetup{});
    // Compares pointers, not bytes: the unit uses the loader's own memory, so the stage has to
    // stay acquired for as long as the unit is bound to it.
    EXPECT_EQ(unit_->GetStagePack(), archive);
    EXPECT_TRUE(unit_->IsReady());
}

TEST_F(StageLoaderTest, TwoAcquisitionsShareTheStageUntilTheLastRelease) {
    AddStage();
    // With the Acquire inside Build this makes a use count of 2, yet the archive is requested
    // once.
    Loader()->Acquire(StageRequest());
    ASSERT_TRUE(Build());
    EXPECT_EQ(files_.Requests(kArchive), 1);
    EXPECT_EQ(Loader()->GetCache(kStage)->GetUseCount(), 2);

    Loader()->Release(StageRequest());
    EXPECT_TRUE(Loader()->IsLoaded(StageRequest()));
    EXPECT_EQ(files_.Find(kArchive)->releases.load(), 0);

    // The second release brings the count from 1 to 0, and only now is the archive let go and
    // GetArchive null again.
    Loader()->Release(StageRequest());
    EXPECT_FALSE(Loader()->IsLoaded(StageRequest()));
    EXPECT_EQ(files_.Find(kArchive)->releases.load(), 1);
    EXPECT_EQ(Loader()->GetCache(kStage)->GetUseCount(), 0);
    EXPECT_TRUE(Loader()->GetCache(kStage)->IsIdle());
    EXPECT_EQ(Loader()->GetArchive(nullptr, kStage), nullptr);
}

TEST_F(StageLoaderTest, TheBuildWaitsForPrepareAndStartsWhenTheFilesArrive) {
    // Without Prepare the files arrive and the build waits in state 2.
    AddStage();
    Loader()->Acquire(StageRequest());
    ResourceManager::GetInstance()->WaitIdle();
    EXPECT_EQ(Loader()->GetCache(kStage)->GetBuildState(), kResourceLoaded);
    EXPECT_FALSE(Loader()->IsLoaded(StageRequest()));
    EXPECT_EQ(unit_->GetTexturePool()->GetCount(), 0);
    Loader()->Release(StageRequest());

    // Prepared before anything arrived: the build runs as soon as both files are in.
    Battle::Testing::FakeFile* textures = files_.Add(kTextures);
    // Added without bytes, a fake file stays on its way until Arrive is called, so Prepare runs
    // here while neither file is in.
    Battle::Testing::FakeFile* archive = files_.Add(kArchive);
    Loader()->Acquire(StageRequest());
    Loader()->Prepare(StageRequest());
    EXPECT_FALSE(Loader()->IsLoaded(StageRequest()));
    archive->Arrive(MakeStageArchive("RUS", kParamScript, kObjScript));
    textures->Arrive(MakeTextureArchive({{"wall.emb", 1}}));
    ResourceManager::GetInstance()->WaitIdle();
    EXPECT_TRUE(Loader()->IsLoaded(StageRequest()));
}

TEST_F(StageLoaderTest, EndBuildStopsTheRegistrationAfterTheCurrentEntry) {
    AddStage();
    // The order of the next four calls matters. EndBuild has to come while the thread is held in
    // the first entry, or more entries could be registered before the cancel is seen. WaitIdle has
    // to come after ReleaseBuild, or it would wait for a thread that is itself waiting.
    BuildUntil("texture RUS_CUBE.emb");
    Loader()->EndBuild(kStage);
    ReleaseBuild();
    Loader()->WaitIdle(kStage);

    EXPECT_TRUE(Loader()->GetCache(kStage)->IsIdle());
    EXPECT_TRUE(Loader()->IsSettled(kStage));
    EXPECT_FALSE(Loader()->IsLoaded(StageRequest()));
    EXPECT_EQ(unit_->GetTexturePool()->GetCount(), 1);  // the entries so far stay
    // A build that was ended is not a failed one: it leaves no error behind.
    EXPECT_EQ(Loader()->GetError(StageRequest()), 0);
}

TEST_F(StageLoaderTest, TerminateWaitsForTheBuildBeforeSettingItsFadeColours) {
    // The object script sets the fade colours on the resource thread while the unit goes down.
    AddStage(kParamScript,
             "Setup.SetFadeMultColor(0.5, 0.6, 0.7)\nSetup.SetFadeAddColor(0.1, 0.2, 0.3)\n");
    BuildUntil("script RUS_SetupObj.lua");
    ReleaseBuild();
    // Called while the object script may still be running, so the result depends on Terminate
    // waiting for the build. Without the wait the script's 0.5, 0.6, 0.7 could land after the
    // unit's own 0.3. TearDown calls Terminate again, so a second call must do no harm.
    unit_->Terminate();

    // The build is over before the unit's own colours go in, so they are the last.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(unit_->GetFadeMultColor()[i], 0.3f);
        EXPECT_FLOAT_EQ(unit_->GetFadeAddColor()[i], 0.0f);
    }
}

TEST_F(StageLoaderTest, AStageWithoutLensFlareBuildsAndStage30IsIgnored) {
    files_.Add(kTextures, MakeTextureArchive({{"wall.emb", 1}}));
    files_.Add(kArchive, MakeStageArchive("RUS", kParamScript, ""));  // no object script
    ASSERT_TRUE(Build());
    EXPECT_EQ(unit_->GetLensFlare()->GetTextureList(), nullptr);
    EXPECT_EQ(RenderParam::GetCubeMap(), nullptr);

    // Forgets stage 3's requests, so the empty list below speaks for stage 30 alone.
    files_.ClearRequests();
    Loader()->Acquire(StageRequest(30));
    Loader()->Prepare(StageRequest(30));
    EXPECT_TRUE(files_.AllRequests().empty());
    // 30 is one past the last cache (0..29). It counts as loaded and without error, so a caller
    // that polls IsLoaded does not wait for ever on a stage that is ignored.
    EXPECT_TRUE(Loader()->IsLoaded(StageRequest(30)));
    EXPECT_EQ(Loader()->GetError(StageRequest(30)), 0);
    EXPECT_TRUE(Loader()->IsSettled(30));
    EXPECT_EQ(Loader::GetCurrentStage(), kStage);
}

// Each failure ends the build with an error instead of a wait, and the resource thread rests.
TEST_F(StageLoaderTest, EveryFailureFailsTheBuild) {
    // Endless scripts run into a small budget here, so that the cases stay quick under the
    // sanitizers; the game's own budget is far larger.
    Loader::SetScriptInstructionLimitForTesting(200'000);
    // The budget is static, so the destructor restores it however the test body is left; 0 stands
    // for the game's own limit.
    struct RestoreBudget {
        ~RestoreBudget() { Loader::SetScriptInstructionLimitForTesting(0); }
    } restoreBudget;
    const std::string good = MakeStageArchive("RUS", kParamScript, kObjScript);
    const std::string textures = MakeTextureArchive({{"wall.emb", 1}});
    std::string faultyTextures = textures;
    {
        // The first entry's size reaches past the archive.
        const uint32_t huge = 0x7FFFFFF0u;
        // 0x7FFFFFF0 is also positive as a signed 32-bit number, so a check for negative sizes
        // alone would let it through.
        std::memcpy(faultyTextures.data() + 36, &huge, 4);
    }
    // The name offset points at the archive's last byte, which is not 0.
    std::string unterminated = Eva::EmWriteBundle({{"RUS_SetupParam.lua", kParamScript}});
    {
        // The added 'x' makes the last byte something other than 0. The position of the name
        // offsets is then read from the header and the first offset is replaced with that of the
        // 'x'. With a bundle of 1000 bytes the size becomes 1001 and the offset 1000, so a name
        // read from there would run past the end.
        unterminated.push_back('x');
        const uint32_t last = static_cast<uint32_t>(unterminated.size()) - 1;
        uint32_t names = 0;
        std::memcpy(&names, unterminated.data() + 28, 4);
        std::memcpy(unterminated.data() + names, &last, 4);
    }
    // An error of 0 lets the file arrive with the given bytes; any other value makes its request
    // fail with that code. `text` has to occur somewhere in the cache's error text.
    struct Case {
        const char* what;
        std::string archive;
        std::string textures;
        int archiveError;
        int texturesError;
        const char* text;
    };
    // The pcall and coroutine cases check that a script can neither catch the budget's error and
    // go on nor escape the count in a new coroutine. The pattern search spends its time in C code,
    // where instructions are not counted, so only the script's name is expected. The memory case
    // holds a string of 30 MiB and asks for a second of 60 MiB and one byte. The swapped archives
    // are well-formed bundles, refused for what they contain.
    const Case cases[] = {
        {"param script raises", MakeStageArchive("RUS", "error('broken param')", kObjScript),
         textures, 0, 0, "broken param"},
        {"obj script does not compile", MakeStageArchive("RUS", kParamScript, "if then"), textures,
         0, 0, "RUS_SetupObj.lua"},
        {"param script yields for ever",
         MakeStageArchive("RUS", "while true do coroutine.yield() end", ""), textures, 0, 0,
         "not finished"},
        {"param script loops for ever", MakeStageArchive("RUS", "while true do end", ""), textures,
         0, 0, "instructions"},
        {"param script loops inside pcall",
         MakeStageArchive("RUS", "while true do pcall(function() while true do end end) end", ""),
         textures, 0, 0, "instructions"},
        {"obj script loops inside coroutines",
         MakeStageArchive("RUS", kParamScript,
                          "while true do coroutine.resume(coroutine.create(function() while true "
                          "do end end)) end"),
         textures, 0, 0, "instructions"},
        {"param script makes a slow pattern search",
         MakeStageArchive("RUS",
                          "while true do pcall(string.find, string.rep('a', 28), "
                          "string.rep('a*', 28) .. 'b') end",
                          ""),
         textures, 0, 0, "RUS_SetupParam.lua"},
        {"param script eats memory",
         MakeStageArchive("RUS",
                          "local a = string.rep('x', 30 * 2^20) local b = a .. a .. 'y'", ""),
         textures, 0, 0, "MiB of memory"},
        {"texture archive in the stage archive's place", textures, textures, 0, 0,
         "STG_RUS.emz is not a stage archive"},
        {"stage archive in the texture archive's place", good, good, 0, 0,
         "STG_RUS.tex.emz is not a texture archive"},
        {"archive fails", good, textures, -7, 0, "STG_RUS.emz"},
        {"texture archive fails", good, textures, 0, -8, "STG_RUS.tex.emz"},
        {"texture entry outside the archive", good, faultyTextures, 0, 0, "texture archive"},
        {"texture archive is no bundle", good, "not a bundle at all", 0, 0, "texture archive"},
        {"archive name without terminator", unterminated, textures, 0, 0, "stage archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Battle::Testing::FakeFile* archive = files_.Add(kArchive);
        Battle::Testing::FakeFile* texture = files_.Add(kTextures);
        if (c.archiveError != 0)
            archive->FailWith(c.archiveError);
        else
            archive->Arrive(c.archive);
        if (c.texturesError != 0)
            texture->FailWith(c.texturesError);
        else
            texture->Arrive(c.textures);
        EXPECT_FALSE(Build());
        EXPECT_EQ(Loader()->GetError(StageRequest()), 1);
        EXPECT_NE(Loader()->GetCache(kStage)->GetErrorText().find(c.text), std::string::npos)
            << Loader()->GetCache(kStage)->GetErrorText();
        // A failed build must not stay with the manager as something still to be stepped.
        EXPECT_EQ(ResourceManager::GetInstance()->GetActiveCount(), 0);
        // The last release clears the error, so the next case starts from 0. The pool has to be
        // emptied separately, because textures already registered stay there when the stage is
        // released.
        Loader()->Release(StageRequest());
        EXPECT_EQ(Loader()->GetError(StageRequest()), 0);
        unit_->GetTexturePool()->Clear();
    }
}

// Hostile set-up scripts: each build ends within the script's budget or deadline (or on its
// memory cap, or a refused call), and the build's error names the script and says why.
TEST_F(StageLoaderTest, HostileSetUpScriptsEndTheBuildWithinTheirLimitsAndSayWhy) {
    // Shorter than the game's 2000 ms, so that the whole list of scripts runs quickly.
    Loader::SetScriptTimeLimitForTesting(std::chrono::milliseconds(250));
    struct RestoreLimit {
        ~RestoreLimit() { Loader::SetScriptTimeLimitForTesting(std::chrono::milliseconds(0)); }
    } restoreLimit;
    const std::string textures = MakeTextureArchive({{"wall.emb", 1}});
    for (const Prelk::Testing::HostileScript& c : Prelk::Testing::HostileScripts()) {
        SCOPED_TRACE(c.what);
        files_.Add(kArchive)->Arrive(MakeStageArchive("RUS", c.code, kObjScript));
        files_.Add(kTextures)->Arrive(textures);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Build());
        // The script's limit is processor time but this measures elapsed time, so the allowance is
        // far wider than 250 ms to leave room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(5) * Prelk::Testing::kHostileAllowanceScale);
        const std::string text = Loader()->GetCache(kStage)->GetErrorText();
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the script's name. The object script is a good one, so the blame must fall
        // on the parameter script.
        EXPECT_EQ(text.rfind("RUS_SetupParam.lua: ", 0), 0u) << text;
        EXPECT_TRUE(Prelk::Testing::SaysHostileEnd(c.ends, text, "MiB of memory")) << text;
        Loader()->Release(StageRequest());
        unit_->GetTexturePool()->Clear();
    }
}

TEST_F(StageLoaderTest, WaitIdleReturnsWhenTheManagerIsNotRunning) {
    // With the manager finalized no thread steps resources, so a build made by Acquire can end
    // only through EndBuild.
    ResourceManager::GetInstance()->Finalize();
    AddStage();
    Loader()->Acquire(StageRequest());
    EXPECT_FALSE(Loader()->IsSettled(kStage));  // a build exists, never stepped
    // Must precede WaitIdle, which returns at once and changes nothing while it holds a build that
    // was not ended.
    Loader()->EndBuild(kStage);                 // removed here, on the caller
    Loader()->WaitIdle(kStage);
    EXPECT_TRUE(Loader()->GetCache(kStage)->IsIdle());
    Loader()->Release(StageRequest());
    EXPECT_EQ(files_.Find(kArchive)->releases.load(), 1);
    // Brought up again because TearDown finalizes it.
    ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
}

// Every stage code resolves to the sample flat stage, which builds from the built sample data
// through the engine's file loader.
class StageSampleDataTest : public StageLoaderTest {};

TEST_F(StageSampleDataTest, EveryStageBuilds) {
    const std::filesystem::path data = Testing::FindSampleStageData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    Prelk::Testing::ScopedWorkingFolder folder(data);
    Testing::ResourceFolder folders;
    // The previous list is put back at the end, since `folders` is a local. The checks in between
    // are all non-fatal ones, so a failing stage does not skip the clean-up.
    Eva::IEmFilePathList* previous = Eva::EmSetFilePathList(&folders);
    Eva::EmAssetSignList::SetForTesting({});
    Eva::EmFileLoader::Initialize(nullptr);
    SetResourceFileOpener(nullptr);  // the engine's file loader, not the test's files
    for (int32_t stage = 0; stage < kStageCacheCount; ++stage) {
        SCOPED_TRACE(stage);
        // Without the reset, the fog and cube map left by the stage before could satisfy the
        // checks for a stage that set neither.
        RenderParam::Reset();
        EXPECT_TRUE(Build(stage));
        EXPECT_EQ(Loader()->GetError(StageRequest(stage)), 0)
            << Loader()->GetCache(stage)->GetErrorText();
        // For stage 3 this is RUS_CUBE.emb: each stage's cube map bundle carries its own code even
        // though the contents come from one sample.
        const std::string cube = std::string(GetStageCode(stage)) + "_CUBE.emb";
        EXPECT_NE(unit_->GetTexturePool()->FindList(cube.c_str()), nullptr);
        EXPECT_NE(RenderParam::GetCubeMap(), nullptr);
        RenderParam::Fog fog{};
        RenderParam::GetFog(&fog);
        EXPECT_EQ(fog.Enable, 1);
        EXPECT_EQ(unit_->GetLensFlare()->GetElementCount(), 2);
        // Taking the failures also empties the manager's list, so each is reported under the stage
        // that caused it.
        for (const ResourceFailure& f : ResourceManager::GetInstance()->TakeFailures())
            ADD_FAILURE() << f.path << ": " << f.text;
        Loader()->Release(StageRequest(stage));
        unit_->GetTexturePool()->Clear();
    }
    Eva::EmFileLoader::Shutdown();
    Eva::EmAssetSignList::ResetForTesting();
    Eva::EmSetFilePathList(previous);
}

// The battle system walks the stage loader: its stage unit receives the build, and a failing
// set-up script ends the load with the stage request's error instead of a wait.
class StageLoaderBattleTest : public Eva::Testing::TextureDeviceTest {
protected:
    // The temporary folder is entered before anything is initialized. The stage loader is the only
    // one registered, so the battle's load depends on the stage request alone.
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({Stage::Loader::GetInstance()});
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
    }
    void TearDown() override {
        system_->Shutdown();
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        // Leaves the folder before dir_ is destroyed with the fixture.
        workingFolder_.reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Sets up a battle on kStage and loads it in at most 20 rounds. Each round lets the resource
    // thread finish its work before Load looks at the result. False can mean a refused Setup, a
    // failed load or no end within the rounds, so a test that expects a failure has to ask
    // IsLoadFailed as well.
    bool LoadBattle() {
        for (int32_t side = 0; side < 2; ++side) request_->SetFighter(side, side);
        request_->SetStage(kStage);
        request_->RequestAll();
        if (system_->Setup(request_) == nullptr) return false;
        for (int i = 0; i < 20; ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            if (system_->Load()) return true;
            if (system_->IsLoadFailed()) return false;
        }
        return false;
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    Battle::Testing::FakeFileSystem files_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
};

TEST_F(StageLoaderBattleTest, TheStageUnitBindsTheBuiltStage) {
    files_.Add(kTextures, MakeTextureArchive({{"LENSFLARE.emb", 1}}));
    files_.Add(kArchive, MakeStageArchive("RUS", kParamScript, kObjScript));
    ASSERT_TRUE(LoadBattle());
    Unit* unit = GetStageUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetStagePack(), Loader::GetInstance()->GetArchive(nullptr, kStage));
    EXPECT_NE(unit->GetLensFlare()->GetTextureList(), nullptr);
    RenderParam::Fog fog{};
    RenderParam::GetFog(&fog);
    EXPECT_EQ(fog.Enable, 1);
    system_->Stop();
    system_->Teardown();
    // The unit belongs to the battle: Teardown removes it, so the pointer taken above must not be
    // used from here on.
    EXPECT_EQ(GetStageUnit(), nullptr);
}

TEST_F(StageLoaderBattleTest, TheRunningStageStepsItsFramesAndTakesTheWorldStepsSwitches) {
    files_.Add(kTextures, MakeTextureArchive({{"LENSFLARE.emb", 1}}));
    files_.Add(kArchive, MakeStageArchive("RUS", kParamScript, kObjScript));
    ASSERT_TRUE(LoadBattle());
    system_->Start();
    for (int i = 0; i < 30; ++i) system_->Update();
    Unit* unit = GetStageUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_GT(unit->GetFrameCount(), 0);
    EXPECT_GT(unit->GetBattleFrame(), 0.0f);
    EXPECT_EQ(unit->GetDrawSwitch(), 15);
    // Samples one diagonal element and one of the translation row, which are 1 and 0 in an
    // identity matrix.
    EXPECT_EQ(unit->GetBaseMatrix().m[0][0], 1.0f);
    EXPECT_EQ(unit->GetBaseMatrix().m[3][0], 0.0f);
    system_->Stop();
    system_->Teardown();
    EXPECT_EQ(GetStageUnit(), nullptr);
}

TEST_F(StageLoaderBattleTest, AFailingSetupScriptEndsTheLoadWithTheStageError) {
    files_.Add(kTextures, MakeTextureArchive({{"wall.emb", 1}}));
    // The script makes a valid call before it raises, so the failure comes in the middle of a
    // running script and not from compiling it.
    files_.Add(kArchive, MakeStageArchive("RUS", kParamScript, "Setup.SetFog(true) error('no')"));
    EXPECT_FALSE(LoadBattle());
    // Tells a load that failed from one that merely ran out of rounds.
    EXPECT_TRUE(system_->IsLoadFailed());
    EXPECT_EQ(system_->GetLoadError().kind, kLoadStage);
    // The 1 is the loader's own GetError result, passed on with the kind of the request that
    // failed.
    EXPECT_EQ(system_->GetLoadError().code, 1);
    system_->Stop();
    system_->Teardown();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
