// The fighter loader: the paths a request loads (costume, colour, balance version, opponent
// variants, UC choice, demo and item), requests that name something outside the tables, failed
// and corrupt files reported through GetError and the battle system's load, and the side's
// resource set.
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/extras/secondary_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/loading/balance_version.h"
#include "battle/fighter/loading/fighter_files_test_support.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::EndsWith;
using Testing::LeastFile;
using Testing::MakeFighterFileFor;

// Runs the loader and the resource manager for real over an in-memory file system. Both are
// process-wide instances, so each test starts them in SetUp and ends them in TearDown to keep held
// files from reaching the next one.
class CharaLoaderTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        files_.SetDefaultMaker(&MakeFighterFileFor);
        // The two report success differently: the manager answers 1, the loader 0. The manager
        // starts first because the resources the loader acquires are handed to it.
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
        ASSERT_EQ(Loader()->Initialize(), 0);
    }
    void TearDown() override {
        // The reverse of the start order. Dropping the last copy of a handle gives its resource to
        // the manager, so the loader has to let go while the manager still runs.
        Loader()->Finalize();
        ResourceManager::GetInstance()->Finalize();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Inside the fixture this function hides the class of the same name, which is why the class is
    // written as Chara::Loader here.
    static Chara::Loader* Loader() { return Chara::Loader::GetInstance(); }

    // A valid request on balance version 14 that the tests then alter field by field.
    // OpponentFighter is left at the request's own default, so a test about opponent variants must
    // set it.
    static LoadRequest Fighter(int32_t side, int32_t fighter, int32_t costume = 0,
                               int32_t color = 0, int32_t version = 14) {
        LoadRequest r;
        r.Kind = kLoadFighter;
        r.Target = side;
        r.Fighter = fighter;
        r.Costume = costume;
        r.Color = color;
        r.VoiceFlag = 0;
        r.FinishSelect = 0;
        r.Regulation = version;
        r.Rule.BattleKind = 0;
        return r;
    }
    // Polls like the battle system's load phase until the request is loaded or failed.
    bool Settle(const LoadRequest& request) {
        // Up to four rounds, each waiting for the manager before asking. False means either a
        // reported error or a request still pending after the last round; a test that cares which
        // one checks GetError afterwards.
        for (int i = 0; i < 4; ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            if (Loader()->IsLoaded(request)) return true;
            if (Loader()->GetError(request) != 0) return false;
        }
        return false;
    }
    // Drops the counts, so a path requested twice looks the same as one requested once. The demo
    // and item test compares the counted map for that reason.
    std::set<std::string> Requested() {
        std::set<std::string> paths;
        for (const auto& [path, count] : files_.AllRequests()) paths.insert(path);
        return paths;
    }

    // Outlives TearDown, since members are destroyed after it, so the loader and manager have
    // stopped before the fake files go.
    Testing::FakeFileSystem files_;
};

TEST_F(CharaLoaderTest, FighterRequestLoadsExactlyItsFilesAndFillsTheSet) {
    // Costume 0 is written _01 in the file names below, and colour index 10 ends in _01 as well,
    // not _11: the colour number in a name is not simply the index plus one.
    const LoadRequest request = Fighter(0, 0, 0, 10, 14);
    Loader()->Acquire(request);
    // Compared as a whole, so an extra file fails like a missing one. Version 14 moves only the
    // .bac and .bcm to the regulation folder; the rest stays under chara. FinishSelect 0 brings
    // uc1 and no uc2.
    const std::set<std::string> expected = {
        "battle\\chara\\ZEB\\ZEB.obj.ema",           "battle\\chara\\ZEB\\ZEB.skl.emo",
        "battle\\chara\\ZEB\\ZEB.skl.emm",           "battle\\chara\\ZEB\\ZEB.fce.ema",
        "battle\\chara\\ZEB\\ZEB.cam.ema",           "battle\\chara\\ZEB\\ZEB.uc1.ema",
        "battle\\regulation\\rd2_111\\ZEB\\ZEB.bac", "battle\\regulation\\rd2_111\\ZEB\\ZEB.bcm",
        "battle\\chara\\ZEB\\ZEB_01.obj.emo",        "battle\\chara\\ZEB\\ZEB_01.shd.emo",
        "battle\\chara\\ZEB\\ZEB_01.nml.emb",        "battle\\chara\\ZEB\\ZEB_01.bsr",
        "battle\\chara\\ZEB\\ZEB_01_01.obj.emm",     "battle\\chara\\ZEB\\ZEB_01_01.col.emb",
    };
    // Checked before Settle: Acquire must have made the fourteen requests by the time it returns,
    // without waiting for one file to arrive before asking for the next.
    EXPECT_EQ(Requested(), expected);
    ASSERT_TRUE(Settle(request));
    EXPECT_EQ(Loader()->GetError(request), 0);

    // The set is looked up by player block and side, not by the request, so fighter, costume,
    // colour and voice must repeat the request's values to reach the same holders.
    BattlePlayerSetup players[2];
    players[0].Fighter = 0;
    players[0].Costume = 0;
    players[0].Color = 10;
    players[0].VoiceFlag = 0;
    ResourceSet set;
    Loader()->GetResourceSet(&set, PlayerRef{players, 0});
    ASSERT_TRUE(set.Model && set.Material && set.ActionScript && set.CommandData);
    EXPECT_EQ(set.Model->GetPath(), "battle\\chara\\ZEB\\ZEB_01.obj.emo");
    EXPECT_EQ(set.Material->GetPath(), "battle\\chara\\ZEB\\ZEB_01_01.obj.emm");
    EXPECT_NE(set.ActionScript->GetHeader(), nullptr);
    EXPECT_NE(set.ColorTextures->GetTextureList(), nullptr);
    // Slot 1 is the second UC animation, which FinishSelect 0 did not request. A resource that was
    // not requested leaves an empty handle in the set.
    EXPECT_FALSE(set.UcAnimations[1]);
    EXPECT_FALSE(set.VoiceCueSheet);
    // The holder's, the set's and the secondary motion's, which is bound to its costume model.
    EXPECT_EQ(set.Model.use_count(), 3);
    ASSERT_TRUE(set.SecondaryMotion);
    // Compares addresses: the secondary motion must pose the very model in the set, not another
    // load of the same file.
    EXPECT_EQ(set.SecondaryMotion->GetModelView()->GetPose()->GetModel(), set.Model->GetModel());

    // The other side never acquired this fighter: its set stays empty.
    ResourceSet other;
    // The block is copied so that the side is the only difference between the two lookups.
    players[1] = players[0];
    Loader()->GetResourceSet(&other, PlayerRef{players, 1});
    EXPECT_FALSE(other.Model);

    // A release empties the branch; the set keeps its own copies.
    Loader()->Release(request);
    ResourceSet after;
    Loader()->GetResourceSet(&after, PlayerRef{players, 0});
    EXPECT_FALSE(after.Model);
    EXPECT_EQ(set.Model.use_count(), 2);  // the set's and its secondary motion's
}

TEST_F(CharaLoaderTest, OpponentVariantsAndUcChoice) {
    // The paths in present must be requested and those in absent must not; a path in neither list
    // is not checked.
    struct Case {
        const char* name;
        int32_t fighter;
        int32_t opponent;
        // In kind 0, 0 requests uc1, 1 requests uc2, 2 requests both and 40 requests neither. In
        // kind 5, 1 requests both.
        int32_t finish;
        int32_t battleKind;
        std::set<std::string> present;
        std::set<std::string> absent;
    };
    // Opponent 41 switches animations one by one. DEQ takes the .jov form of its body and both UC
    // animations but keeps the plain DEQ.fce.ema, while VAQ has it for uc1 and still loads the
    // plain uc2.
    const Case cases[] = {
        {"DEQ against JOV",
         33,
         41,
         2,
         0,
         {"battle\\chara\\DEQ\\DEQ.obj.jov.ema", "battle\\chara\\DEQ\\DEQ.uc1.jov.ema",
          "battle\\chara\\DEQ\\DEQ.uc2.jov.ema", "battle\\chara\\DEQ\\DEQ.fce.ema"},
         {"battle\\chara\\DEQ\\DEQ.obj.ema"}},
        {"DEQ against another",
         33,
         40,
         0,
         0,
         {"battle\\chara\\DEQ\\DEQ.obj.ema", "battle\\chara\\DEQ\\DEQ.uc1.ema"},
         {"battle\\chara\\DEQ\\DEQ.obj.jov.ema"}},
        {"VAQ has only a first-UC variant",
         1,
         41,
         2,
         0,
         {"battle\\chara\\VAQ\\VAQ.uc1.jov.ema", "battle\\chara\\VAQ\\VAQ.uc2.ema"},
         {"battle\\chara\\VAQ\\VAQ.uc2.jov.ema"}},
        {"finish 1 in kind 0",
         0,
         1,
         1,
         0,
         {"battle\\chara\\ZEB\\ZEB.uc2.ema"},
         {"battle\\chara\\ZEB\\ZEB.uc1.ema"}},
        {"finish 1 in kind 5",
         0,
         1,
         1,
         5,
         {"battle\\chara\\ZEB\\ZEB.uc1.ema", "battle\\chara\\ZEB\\ZEB.uc2.ema"},
         {}},
        {"finish outside 0..2",
         0,
         1,
         40,
         0,
         {"battle\\chara\\ZEB\\ZEB.obj.ema"},
         {"battle\\chara\\ZEB\\ZEB.uc1.ema", "battle\\chara\\ZEB\\ZEB.uc2.ema"}},
        {"glare and extra models", 43, 9, 0, 0, {"battle\\chara\\HOV\\HOV.glare.anim"}, {}},
        {"claw and mask",
         9,
         0,
         0,
         0,
         {"battle\\chara\\SIV\\SIV_01.clw.emo", "battle\\chara\\SIV\\SIV_01.msk.emo"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, DEQ.obj.jov.ema from the first case would still be listed in the second,
        // which expects it to be absent.
        files_.ClearRequests();
        LoadRequest request = Fighter(0, c.fighter);
        request.OpponentFighter = c.opponent;
        request.FinishSelect = c.finish;
        request.Rule.BattleKind = c.battleKind;
        Loader()->Acquire(request);
        const std::set<std::string> requested = Requested();
        for (const std::string& path : c.present) EXPECT_EQ(requested.count(path), 1u) << path;
        for (const std::string& path : c.absent) EXPECT_EQ(requested.count(path), 0u) << path;
        // Holds for finish 40 too: a finish outside 0..2 leaves out the UC animations but does not
        // make the request a bad one, unlike a costume or colour out of range.
        EXPECT_TRUE(Settle(request));
        // Several cases use the same side, fighter and costume, so the branch is emptied before
        // the next opponent or finish fills it.
        Loader()->Release(request);
    }
}

// A kLoadAll request brings only what belongs to the set-up as a whole, so none of the fighters'
// own files may appear among the requests.
TEST_F(CharaLoaderTest, DemoAndItemOfTheWholeSetup) {
    struct Case {
        const char* name;
        int32_t fighters[2];
        int32_t rival;
        // Decides whether dm2 is added before Acquire. With rival 1 and no such file the loader
        // requests nothing, neither dm2 nor dm1 in its place, and the set-up still counts as
        // loaded.
        bool secondDemoExists;
        // Paths requested, each once; "dm1"/"dm2" stand for fighter 2's demo animations.
        std::set<std::string> requests;
    };
    const Case cases[] = {
        {"roster fighter 36 has no demo", {36, 5}, 0, false, {}},
        {"fighter 2 rival 1 without the file", {2, 5}, 1, false, {}},
        {"fighter 2 rival 1 with the file", {2, 5}, 1, true, {"dm2"}},
        {"fighter 2 rival 0", {2, 5}, 0, false, {"dm1"}},
        {"knife once for two knife fighters",
         {28, 28},
         0,
         false,
         {"battle\\chara\\PEX\\PEX.knf.emo", "battle\\chara\\PEX\\PEX.knf.emb",
          "battle\\chara\\PEX\\PEX.knf.emm"}},
    };
    const char* code2 = GetFighterCode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_.ClearRequests();
        BattleSetup setup;
        // The demo belongs to variant 1, so the pair of knife fighters runs in variant 0 and the
        // item files are the only ones expected.
        setup.Block.Rule.Variant = c.fighters[0] == 28 ? 0 : 1;
        setup.Block.Rule.RivalNumber = c.rival;
        for (int side = 0; side < 2; ++side) {
            setup.Players[side].Fighter = c.fighters[side];
            setup.Players[side].ControlKind = side == 0 ? 0 : 2;
        }
        const std::string dm2 = std::string("battle\\chara\\") + code2 + "\\" + code2 + ".dm2.ema";
        // The loop has no step that takes the file away again, so the case that needs it missing
        // must stay ahead of this one in the table.
        if (c.secondDemoExists) files_.Add(dm2, LeastFile("#EMA"));
        const LoadRequest request = MakeLoadRequest(kLoadAll, setup);
        Loader()->Acquire(request);
        // Keeps the counts: two knife fighters share one item, and a second request for
        // PEX.knf.emo would show as 2 against the expected 1.
        std::map<std::string, int> requests = files_.AllRequests();
        std::map<std::string, int> expected;
        for (const std::string& path : c.requests) {
            // Turns the short names into full paths, "dm1" into battle\chara\<code>\<code>.dm1.ema
            // with fighter 2's code; other entries are already paths and are used as they stand.
            const bool demo = path == "dm1" || path == "dm2";
            expected[demo ? std::string("battle\\chara\\") + code2 + "\\" + code2 + "." + path +
                                ".ema"
                          : path] = 1;
        }
        EXPECT_EQ(requests, expected);
        EXPECT_TRUE(Settle(request));
        Loader()->Release(request);
    }
}

TEST_F(CharaLoaderTest, RequestsOutsideTheTablesLoadNothingAndReportAnError) {
    struct Case {
        const char* name;
        // Spoils one field of a request that is otherwise valid, so the rejection can only come
        // from that field.
        void (*change)(LoadRequest&);
    };
    // Fighter 44, costume 8, colour 12, voice 2 and side 2 are each the first value past their
    // range. 0x7fffffff would overflow in index arithmetic done ahead of the range check.
    const Case cases[] = {
        {"fighter 44", [](LoadRequest& r) { r.Fighter = 44; }},
        {"fighter far past the table", [](LoadRequest& r) { r.Fighter = 0x7fffffff; }},
        {"costume 8", [](LoadRequest& r) { r.Costume = 8; }},
        {"costume -1", [](LoadRequest& r) { r.Costume = -1; }},
        {"colour 12", [](LoadRequest& r) { r.Color = 12; }},
        {"voice 2", [](LoadRequest& r) { r.VoiceFlag = 2; }},
        {"version 15", [](LoadRequest& r) { r.Regulation = 15; }},
        {"version 17", [](LoadRequest& r) { r.Regulation = 17; }},
        {"version -1", [](LoadRequest& r) { r.Regulation = -1; }},
        {"side 2", [](LoadRequest& r) { r.Target = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRequest request = Fighter(0, 0);
        c.change(request);
        Loader()->Acquire(request);
        // The request list is not cleared between cases, so it has to stay empty from the first
        // case through the demo request after the loop.
        EXPECT_TRUE(files_.AllRequests().empty());
        EXPECT_FALSE(Loader()->IsLoaded(request));
        // The error is what ends a caller's polling, since IsLoaded stays false for a bad request
        // however long it waits.
        EXPECT_EQ(Loader()->GetError(request), kLoaderErrorBadRequest);
        // Release gets the same out-of-range values as Acquire and must not index with them
        // either.
        Loader()->Release(request);
    }
    // A demo whose rival number has no holder.
    BattleSetup setup;
    setup.Block.Rule.Variant = 1;
    // The demo holders are numbered 0 and 1, so 2 is the first rival number without one. The
    // variant must be 1 for the rival number to matter.
    setup.Block.Rule.RivalNumber = 2;
    setup.Players[0].Fighter = 2;
    setup.Players[0].ControlKind = 0;
    const LoadRequest all = MakeLoadRequest(kLoadAll, setup);
    Loader()->Acquire(all);
    EXPECT_TRUE(files_.AllRequests().empty());
    EXPECT_FALSE(Loader()->IsLoaded(all));
    EXPECT_EQ(Loader()->GetError(all), kLoaderErrorBadRequest);
    // A side without a fighter is loaded at once.
    EXPECT_TRUE(Loader()->IsLoaded(Fighter(1, -1)));
    // Fighter -1 means no fighter, not a bad index as costume -1 is: the error is 0, and no
    // Acquire was needed.
    EXPECT_EQ(Loader()->GetError(Fighter(1, -1)), 0);
}

TEST_F(CharaLoaderTest, FailedAndCorruptFilesAreReported) {
    struct Case {
        const char* name;
        const char* path;
        int readError;  // 0: the bytes below arrive
        std::string bytes;
        int32_t error;
    };
    const std::string bac = MakeFighterFileFor("x.bac");
    // A read failure keeps its own code, so -9 comes out as -9. Bytes that arrive but do not parse
    // give kResourceErrorBadFile, whether cut short, wrongly tagged or, as with the bare "#EMA",
    // nothing but a tag.
    const Case cases[] = {
        {"unreadable action script", "battle\\regulation\\rd2_111\\ZEB\\ZEB.bac", -9, "", -9},
        {"action script cut short", "battle\\regulation\\rd2_111\\ZEB\\ZEB.bac", 0,
         bac.substr(0, bac.size() / 2), kResourceErrorBadFile},
        {"command file with a bad tag", "battle\\regulation\\rd2_111\\ZEB\\ZEB.bcm", 0,
         "#XCM" + std::string(60, '\0'), kResourceErrorBadFile},
        {"animation that is not one", "battle\\chara\\ZEB\\ZEB.fce.ema", 0, "#EMA",
         kResourceErrorBadFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before Acquire, so that the bad file and not the default maker answers for this
        // path.
        Testing::FakeFile* file = files_.Add(c.path);
        if (c.readError != 0)
            file->FailWith(c.readError);
        else
            file->Arrive(c.bytes);
        const LoadRequest request = Fighter(0, 0);
        Loader()->Acquire(request);
        EXPECT_FALSE(Settle(request));
        EXPECT_FALSE(Loader()->IsLoaded(request));
        EXPECT_EQ(Loader()->GetError(request), c.error);
        const auto failures = ResourceManager::GetInstance()->TakeFailures();
        // One entry per case: the request's other files load normally, and taking the list must
        // also empty it, or the second case would find two.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, c.path);
        EXPECT_FALSE(failures[0].text.empty());
        Loader()->Release(request);
        // Release only gives up the handles; the manager needs to run idle before the failed
        // resource is gone from its count.
        ResourceManager::GetInstance()->WaitIdle();
        EXPECT_EQ(ResourceManager::GetInstance()->GetFailedCount(), 0);
        // Each case loads the fighter's whole set of files, so a good one goes back. Otherwise the
        // command file case would also meet the cut action script and report two failures.
        files_.Add(c.path, MakeFighterFileFor(c.path));
    }
}

TEST_F(CharaLoaderTest, NothingHappensBeforeTheStart) {
    // SetUp has already started the loader, so it is stopped here to reach the state before a
    // start.
    Loader()->Finalize();
    const LoadRequest request = Fighter(0, 0);
    Loader()->Acquire(request);
    EXPECT_TRUE(files_.AllRequests().empty());
    EXPECT_FALSE(Loader()->IsLoaded(request));
    // Before the start a request is neither loaded nor failed. A caller that polls for one or the
    // other would not finish, so Initialize has to come first.
    EXPECT_EQ(Loader()->GetError(request), 0);
    ResourceSet set;
    BattlePlayerSetup players[2];
    players[0].Fighter = 0;
    Loader()->GetResourceSet(&set, PlayerRef{players, 0});
    EXPECT_FALSE(set.Model);
    // Shows that the loader can start again after Finalize, and gives TearDown a running loader to
    // stop.
    ASSERT_EQ(Loader()->Initialize(), 0);
}

// The battle system walks the real fighter loader: a battle whose files all arrive loads, and one
// whose action script fails reports the fighter request's error instead of waiting.
class CharaLoaderBattleTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        // Relative paths now resolve in the temporary folder. The optional lets TearDown leave
        // that folder before dir_ is destroyed.
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        files_.SetDefaultMaker(&MakeFighterFileFor);
        // Only the fighter loader is walked, so the stage chosen in LoadBattle needs no files.
        // Unlike CharaLoaderTest, this fixture does not start the manager or the loader itself and
        // leaves that to the battle system.
        LoaderTraverser::SetLoaders({Chara::Loader::GetInstance()});
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
    }
    void TearDown() override {
        // The system shuts down while the loader list is still in place; the list and the sign
        // list are global and are put back afterwards for later tests.
        system_->Shutdown();
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Load until it answers true or reports a failure.
    bool LoadBattle() {
        for (int32_t side = 0; side < 2; ++side) {
            // The fighter number is the side: side 0 plays fighter 0 (ZEB) and side 1 fighter 1
            // (VAQ), the names the tests below look for.
            request_->SetFighter(side, side);
            request_->SetCostume(side, 0);
            request_->SetColor(side, 0);
        }
        request_->SetStage(3);
        request_->RequestAll();
        if (system_->Setup(request_) == nullptr) return false;
        // Load is called repeatedly, with the manager idle before each call. False covers a failed
        // set-up, a failed load and twenty rounds without a result, so IsLoadFailed has to tell
        // them apart.
        for (int i = 0; i < 20; ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            if (system_->Load()) return true;
            if (system_->IsLoadFailed()) return false;
        }
        return false;
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    Testing::FakeFileSystem files_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
};

TEST_F(CharaLoaderBattleTest, ABattleLoadsItsFighters) {
    ASSERT_TRUE(LoadBattle());
    // Both sides on the request's default balance version 14.
    EXPECT_EQ(files_.Requests("battle\\regulation\\rd2_111\\ZEB\\ZEB.bac"), 1);
    // One balance version does not mean one folder: on version 14 fighter 0 reads from rd2_111 and
    // fighter 1 from rd2_110.
    EXPECT_EQ(files_.Requests("battle\\regulation\\rd2_110\\VAQ\\VAQ.bcm"), 1);
    system_->Stop();
    system_->Teardown();
}

TEST_F(CharaLoaderBattleTest, AFailedFileEndsTheLoadWithTheLoadersCode) {
    // Fails both balance files of fighter 1 under four versions, so the test does not depend on
    // which folder version 14 leads to for that fighter. Fighter 0's files still load.
    for (int32_t version : {14, 4, 1, 0})
        for (const char* ext : {"bac", "bcm"}) {
            char path[256];
            ASSERT_TRUE(FormatBalancePath(path, sizeof path, version, 1, ext));
            files_.Add(path)->FailWith(-9);
        }
    EXPECT_FALSE(LoadBattle());
    EXPECT_TRUE(system_->IsLoadFailed());
    EXPECT_EQ(system_->GetLoadError().kind, kLoadFighter);
    EXPECT_EQ(system_->GetLoadError().code, -9);
    // The failure names the kind, the code and the fighter's files for the console.
    const std::string described = DescribeLoadError(system_->GetLoadError());
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // these words.
    EXPECT_EQ(described.rfind("the fighter data (error -9): ", 0), 0u) << described;
    // Both the .bac and the .bcm fail and either may be the one reported, so only the part their
    // names share is looked for.
    EXPECT_NE(described.find("VAQ.b"), std::string::npos) << described;
    ResourceManager::GetInstance()->WaitIdle();  // the thread is idle, not spinning
    EXPECT_EQ(ResourceManager::GetInstance()->GetActiveCount(), 0);
    system_->Stop();
    system_->Teardown();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {
namespace {

// Every roster fighter loads from the built sample data through the engine's file loader and
// its signature rules, on each default balance version.
class CharaLoaderSampleDataTest : public Eva::Testing::TextureDeviceTest {};

TEST_F(CharaLoaderSampleDataTest, EveryRosterFighterLoads) {
    Testing::SampleDataSession session;
    const std::filesystem::path& data = session.GetPath();
    // Missing sample data skips the test, but data that is there with a session that is not ready
    // fails it.
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    ASSERT_TRUE(session.IsReady());
    using Command::Testing::ReadFile;
    ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
    ASSERT_EQ(Loader::GetInstance()->Initialize(), 0);
    for (int32_t fighter = 0; fighter < kFighterCount; ++fighter) {
        LoadRequest request;
        request.Kind = kLoadFighter;
        // Spreads the values over the roster instead of trying each combination. Fighter 17 gets
        // side 1, costume 17 % 8 = 1, colour 17 % 12 = 5 and, as 17 % 3 is 2, version 1. The 44
        // fighters cover the 8 costumes and 12 colours.
        request.Target = fighter & 1;
        request.Fighter = fighter;
        request.Costume = fighter % kCostumeCount;
        request.Color = fighter % kColorCount;
        request.Regulation = (fighter % 3 == 0) ? 14 : (fighter % 3 == 1 ? 4 : 1);
        request.FinishSelect = 2;
        // Fighter 33 against 41 takes the .jov animations, and FinishSelect 2 asks for both UCs,
        // so those variant files are read from the real data too.
        request.OpponentFighter = fighter == 33 ? 41 : 0;
        Loader::GetInstance()->Acquire(request);
        ResourceManager::GetInstance()->WaitIdle();
        EXPECT_TRUE(Loader::GetInstance()->IsLoaded(request)) << fighter;
        EXPECT_EQ(Loader::GetInstance()->GetError(request), 0) << fighter;
        // Names each file that failed with its message, where the checks above would give only the
        // fighter's number.
        for (const ResourceFailure& f : ResourceManager::GetInstance()->TakeFailures())
            ADD_FAILURE() << f.path << ": " << f.text;
        Loader::GetInstance()->Release(request);
    }
    // A corrupted action script fails with its message: where it must be signed, through the
    // signature; elsewhere, through the action script's own check.
    {
        Prelk::Testing::TempDir corrupt;
        const std::string bytes = ReadFile(data / "resource/battle/chara/ZEB/ZEB.bac");
        // Half the file: its tables reach past the end, whatever trails them.
        const std::string cut = bytes.substr(0, bytes.size() / 2);
        // The same cut bytes go to both paths, so the different errors below come from the path
        // alone.
        corrupt.Write("resource/battle/chara/ZEB/ZEB.bac", cut);
        corrupt.Write("resource/battle/regulation/rd2_111/ZEB/ZEB.bac", cut);
        // Declared after the folder it enters, so it is destroyed first and the process has left
        // the folder by the time that is deleted.
        Prelk::Testing::ScopedWorkingFolder inCorrupt(corrupt.Path());
        struct Case {
            const char* path;
            int32_t error;
            const char* message;
        };
        // The file under chara must be signed and is turned away before its content is parsed. The
        // one under regulation gets through to the action script's check, whose message is the one
        // containing "refused", despite the name of the first case's code.
        const Case cases[] = {
            {"battle\\chara\\ZEB\\ZEB.bac", Eva::kEmFileErrorRefused, "could not be read"},
            {"battle\\regulation\\rd2_111\\ZEB\\ZEB.bac", kResourceErrorBadFile, "refused"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            // Made directly, without the loader, so that the state and text of the one resource
            // can be read. The pointer is given back with Release.
            auto* script = ActionScriptResource::Create(c.path);
            ResourceManager::GetInstance()->Add(script);
            ResourceManager::GetInstance()->WaitIdle();
            EXPECT_EQ(script->GetState(), kResourceFailed);
            EXPECT_EQ(script->GetError(), c.error);
            EXPECT_NE(script->GetErrorText().find(c.message), std::string::npos)
                << script->GetErrorText();
            script->Release();
            // Lets the manager finish with the released script before the next case or its own
            // Finalize.
            ResourceManager::GetInstance()->WaitIdle();
        }
    }
    Loader::GetInstance()->Finalize();
    ResourceManager::GetInstance()->Finalize();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
