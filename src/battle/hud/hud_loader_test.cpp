// The HUD loader: which rows load when (resident, common, per side), the localised and fighter
// paths with the comment archive, a side without a fighter, failures seen by IsLoaded and
// GetError, releases and the sprite factories.
#include "battle/hud/hud_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/command/command_test_support.h"
#include "battle/resource/hud_resource.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/sound_loader.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/temp_dir.h"
#include "ui/sprite/sprite_layout_text.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// A one-node layout: the HUD's layouts are checked when they arrive.
std::string LayoutFile() {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(Eva::EmCompileSpriteLayout("node package\n", &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    // The length is compared first, since s.size() - n would wrap round for a string shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Makes up the content of a requested file from its path: a compiled layout for ".ems.emz", and
// for other paths a bundle with one 4 by 4 texture. The tests therefore add by hand only the files
// that are meant to fail.
std::string MakeFileFor(const std::string& path) {
    if (EndsWith(path, ".ems.emz")) return LayoutFile();
    return Eva::Testing::MakeBundle({Eva::Testing::MakeDds(4, 4)});
}

// The archive hooks are plain function pointers, so the lambdas set as hooks cannot capture the
// fixture. They reach the log through this function instead.
std::vector<std::string>& Mounts() {
    static std::vector<std::string> log;
    return log;
}

// Tests a Loader of its own instead of the singleton. The language source, the archive hooks and
// the resource manager are still shared by the whole process, so SetUp sets them and TearDown puts
// them back.
class HudLoaderTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        files_.SetDefaultMaker(&MakeFileFor);
        // The log is static and outlives a test, so entries left by the previous one have to go
        // first.
        Mounts().clear();
        Loader::SetLanguageCodeSource([] { return "ENG"; });
        // A mount is logged as "+path" and an unmount as "-path", in the order they happen.
        Loader::SetArchiveHooks([](const char* p) { Mounts().push_back(std::string("+") + p); },
                                [](const char* p) { Mounts().push_back(std::string("-") + p); });
        // The two report success differently: the resource manager with 1, the loader with 0.
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
        ASSERT_EQ(loader_.Initialize(), 0);
    }
    void TearDown() override {
        // UnloadResident and Finalize together empty the whole table, and they run before the
        // resource manager is finalized. The hooks are restored after that, so an archive still
        // mounted here is unmounted through the recording hook and not through the file loader.
        loader_.UnloadResident();
        loader_.Finalize();
        ResourceManager::GetInstance()->Finalize();
        Loader::SetLanguageCodeSource(nullptr);
        Loader::SetArchiveHooks(nullptr, nullptr);
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    // Returns the paths asked for since the last call and then clears the log, so each check sees
    // just its own step. The set folds repeated requests for one path into one entry.
    std::set<std::string> Requested() {
        std::set<std::string> paths;
        for (const auto& [path, count] : files_.AllRequests()) paths.insert(path);
        files_.ClearRequests();
        return paths;
    }
    LoadRequest BattleRequest() {
        LoadRequest request;
        request.Kind = kLoadAll;
        // The request points at setup_ and copies nothing, so a test fills in the players before
        // it calls Acquire.
        request.Setup = &setup_;
        return request;
    }
    // Waits for the resource manager and then asks the loader. False after the wait means that a
    // held part is not ready, which includes a part that has failed.
    bool Settle(const LoadRequest& request) {
        ResourceManager::GetInstance()->WaitIdle();
        return loader_.IsLoaded(request);
    }

    Testing::FakeFileSystem files_;
    Loader loader_;
    BattleSetup setup_;
};

TEST(HudPackageTableTest, RowsAndCommentNames) {
    EXPECT_STREQ(GetPackageRow(0, kPartLayout).name, "cockpit");
    EXPECT_FALSE(GetPackageRow(0, kPartLayout).resident);
    EXPECT_TRUE(GetPackageRow(6, kPartTexture).localised);
    EXPECT_FALSE(GetPackageRow(6, kPartTexture).resident);
    EXPECT_TRUE(GetPackageRow(5, kPartTexture).resident);
    EXPECT_STREQ(GetPackageRow(18, kPartTexture).name, "subtitle");
    // Each pair leaves the table in one way: package -1 and 19 with a valid part, then parts 2 and
    // -1 with a valid package.
    for (auto [package, part] : {std::pair{-1, 0}, {19, 0}, {3, 2}, {3, -1}}) {
        const PackageRow row = GetPackageRow(package, part);
        EXPECT_STREQ(row.name, "") << package << "/" << part;
        EXPECT_FALSE(row.localised || row.resident);
    }
    // The ids sit on both sides of each range border: 43 and 44, 54 and 55, 58 and 59. Negative
    // ids stand for a missing fighter or an unresolved pick.
    const std::pair<int32_t, std::string> names[] = {
        {0, GetFighterCode(0)},
        {43, GetFighterCode(43)},
        {44, "RND_00"},
        {46, "RND_02"},
        {54, "RND_10"},
        {55, "SPC_00"},
        {58, "SPC_03"},
        {59, ""},
        {-1, ""},
        {-2, ""},
    };
    for (const auto& [comment, name] : names) EXPECT_EQ(GetCommentName(comment), name) << comment;
}

// Follows the loads in the order resident, common, battle, then releases the battle before the
// common rows. Requested() clears its log at each step, so a row loaded in the wrong step shows up
// as an extra path there and a missing one elsewhere.
TEST_F(HudLoaderTest, ResidentCommonAndSideRowsLoadTheirOwnPaths) {
    loader_.LoadResident();
    std::set<std::string> resident;
    // "chara", "uc" and "comment" are each the layout of two packages, but both ask for the same
    // path, so the set holds it once. "subtitle" is absent because LoadRow asks for no layout
    // there.
    for (const char* name : {"notice", "announce", "cursor", "result", "continue", "cockpit_text",
                             "cursor_text", "result_text", "chara", "uc", "comment"})
        resident.insert(std::string("battle\\hud\\CMN\\") + name + ".ems.emz");
    for (const char* name : {"notice", "announce", "cursor", "result", "continue"})
        resident.insert(std::string("battle\\hud\\CMN\\") + name + ".tex.emz");
    EXPECT_EQ(files_.FlagsOf("battle\\hud\\CMN\\notice.ems.emz"), kHudResidentFileFlags);
    EXPECT_EQ(Requested(), resident);

    // A request left at its defaults is of the common kind.
    LoadRequest common;
    loader_.Acquire(common);
    // For the three "_text" packages only textures appear, since their layouts came with the
    // resident rows. "training" takes its layout from CMN and its texture from the language
    // folder.
    const std::set<std::string> perBattle = {
        "battle\\hud\\CMN\\cockpit.ems.emz",      "battle\\hud\\CMN\\training.ems.emz",
        "battle\\hud\\CMN\\announce_tu3.ems.emz", "battle\\hud\\CMN\\cockpit.tex.emz",
        "battle\\hud\\CMN\\announce_tu3.tex.emz", "battle\\hud\\ENG\\cockpit_text.tex.emz",
        "battle\\hud\\ENG\\cursor_text.tex.emz",  "battle\\hud\\ENG\\result_text.tex.emz",
        "battle\\hud\\ENG\\training.tex.emz",
    };
    EXPECT_EQ(files_.FlagsOf("battle\\hud\\ENG\\training.tex.emz"), kHudBattleFileFlags);
    EXPECT_EQ(Requested(), perBattle);

    // Side 0: fighter 0 with comment 46; side 1: fighter 5 with a special comment.
    setup_.Players[0].Fighter = 0;
    setup_.Players[0].Selection4 = 46;
    setup_.Players[1].Fighter = 5;
    setup_.Players[1].Selection4 = 57;
    loader_.Acquire(BattleRequest());
    const std::string zeb = std::string("battle\\hud\\ENG\\") + GetFighterCode(0) + "\\";
    const std::string other = std::string("battle\\hud\\ENG\\") + GetFighterCode(5) + "\\";
    // Four textures per side. The comment's name comes from the id: 46 - 44 gives "RND_02" and 57
    // - 55 gives "SPC_02".
    EXPECT_EQ(Requested(),
              (std::set<std::string>{zeb + "chara.tex.emz", zeb + "uc.tex.emz",
                                     zeb + "RND_02.tex.emz", zeb + "subtitle.tex.emz",
                                     other + "chara.tex.emz", other + "uc.tex.emz",
                                     other + "SPC_02.tex.emz", other + "subtitle.tex.emz"}));
    // Two different fighters mean two archives, with side 0 mounted first because Acquire goes
    // through the sides in order.
    EXPECT_EQ(Mounts(),
              (std::vector<std::string>{"+" + zeb + "comment.eaf", "+" + other + "comment.eaf"}));
    // Package 15 is side 0's comment and package 16 is side 1's.
    EXPECT_EQ(loader_.GetPackage(15).Comment, 46);
    EXPECT_EQ(loader_.GetPackage(16).Fighter, 5);
    EXPECT_TRUE(Settle(BattleRequest()));
    EXPECT_EQ(loader_.GetError(BattleRequest()), 0);

    // The battle's release drops the side textures and unmounts the archives; the common
    // release leaves the resident rows.
    loader_.Release(BattleRequest());
    // Two mounts and two unmounts. Release goes up through the package numbers, so side 0's
    // archive in package 15 is unmounted first and lands at index 2.
    EXPECT_EQ(Mounts().size(), 4u);
    EXPECT_EQ(Mounts()[2], "-" + zeb + "comment.eaf");
    EXPECT_EQ(loader_.GetPackage(11).Textures, nullptr);
    EXPECT_NE(loader_.GetPackage(11).Sprites, nullptr);
    loader_.Release(common);
    // Package 0 is wholly per battle and loses its layout, package 6 loses its texture but keeps
    // its resident layout, and package 2 is wholly resident and keeps both.
    EXPECT_EQ(loader_.GetPackage(0).Sprites, nullptr);
    EXPECT_EQ(loader_.GetPackage(6).Textures, nullptr);
    EXPECT_NE(loader_.GetPackage(6).Sprites, nullptr);
    EXPECT_NE(loader_.GetPackage(2).Textures, nullptr);
    ResourceManager::GetInstance()->WaitIdle();
}

TEST_F(HudLoaderTest, ASideWithoutAFighterTakesFighterZeroAndCommentZero) {
    setup_.Players[0].Fighter = -1;
    // Alone, 50 would name "RND_06" and the 3 below a fighter's code. Neither may be used, because
    // the comment falls back together with the fighter.
    setup_.Players[0].Selection4 = 50;
    setup_.Players[1].Fighter = -2;  // an unresolved random pick names no folder either
    setup_.Players[1].Selection4 = 3;
    loader_.Acquire(BattleRequest());
    const std::string zeb = std::string("battle\\hud\\ENG\\") + GetFighterCode(0) + "\\";
    const std::set<std::string> paths = Requested();
    EXPECT_EQ(paths.size(), 4u);  // both sides ask for the same four files
    // Comment 0 is a fighter's comment, so the texture is named after fighter 0's own code, inside
    // that fighter's folder.
    EXPECT_TRUE(paths.count(zeb + GetFighterCode(0) + ".tex.emz"));
    // One mount serves both sides and lasts until the second lets go.
    EXPECT_EQ(Mounts(), (std::vector<std::string>{"+" + zeb + "comment.eaf"}));
    for (int32_t package : {15, 16}) {
        EXPECT_EQ(loader_.GetPackage(package).Fighter, 0);
        EXPECT_EQ(loader_.GetPackage(package).Comment, 0);
    }
    loader_.ReleaseAll();
    EXPECT_EQ(Mounts().back(), "-" + zeb + "comment.eaf");
    // One mount and one unmount: package 15 lets go first and changes nothing, then package 16
    // drops the last handle.
    EXPECT_EQ(Mounts().size(), 2u);
}

TEST_F(HudLoaderTest, AFailedFileIsReportedForEveryRequestUntilReleased) {
    // Both bad files are put in place before the loads that ask for them. The code -7 does not
    // come through GetError, which answers 1 for any failure.
    files_.Add("battle\\hud\\CMN\\notice.tex.emz")->FailWith(-7);
    // The cockpit's layout is a per-battle row, so this file stays unrequested until the common
    // Acquire further down.
    files_.Add("battle\\hud\\CMN\\cockpit.ems.emz", "not a layout");
    loader_.LoadResident();
    LoadRequest fighter;
    // Acquire and Release do nothing for this kind, which makes it a good probe: whatever it
    // reports comes from rows loaded by other calls.
    fighter.Kind = kLoadFighter;
    // A failed resident file shows in every request, not only the common one.
    EXPECT_FALSE(Settle(fighter));
    EXPECT_EQ(loader_.GetError(fighter), 1);
    EXPECT_TRUE(loader_.GetPackage(1).Textures->IsError());
    loader_.UnloadResident();
    // Once the resident rows are dropped no package holds anything, and empty packages count as
    // loaded and free of errors.
    EXPECT_TRUE(Settle(fighter));
    EXPECT_EQ(loader_.GetError(fighter), 0);

    // A layout that is no layout fails with its message.
    LoadRequest common;
    loader_.Acquire(common);
    EXPECT_FALSE(Settle(common));
    EXPECT_EQ(loader_.GetError(common), 1);
    // The package holds the resource by its interface type, so the test casts to the concrete
    // class to read the message.
    auto* layout = dynamic_cast<const SpriteResource*>(loader_.GetPackage(0).Sprites.get());
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(layout->GetErrorText().find("not a sprite layout"), std::string::npos);
    loader_.ReleaseAll();
    EXPECT_EQ(loader_.GetError(common), 0);
}

TEST_F(HudLoaderTest, FactoriesNeedBothALayoutAndTextures) {
    loader_.LoadResident();
    setup_.Players[0].Fighter = 1;
    setup_.Players[1].Fighter = 2;
    loader_.Acquire(BattleRequest());
    ASSERT_TRUE(Settle(BattleRequest()));
    std::shared_ptr<Sprite::Factory> factory;
    // Both parts of package 2 are resident, so this factory needs no battle request.
    loader_.CreateFactory(&factory, 2);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->IsReady());
    EXPECT_NE(factory->GetSpriteResource()->GetData(), nullptr);
    EXPECT_NE(factory->GetTextureResource()->GetTextureList(), nullptr);
    EXPECT_EQ(factory->GetTextureResource()->GetTextures(),
              factory->GetTextureResource()->GetTextureList());
    loader_.CreateFactory(&factory, 11);  // chara: resident layout, side texture
    EXPECT_NE(factory, nullptr);
    // The factory from package 11 is still held when the loop starts, so the first pass also shows
    // that CreateFactory clears an old value. Packages 17 and 18 do have textures by now and lack
    // just the layout.
    for (int32_t empty : {17, 18, 0, 19, -1}) {  // subtitles have no layout; 0 not acquired
        loader_.CreateFactory(&factory, empty);
        EXPECT_EQ(factory, nullptr) << empty;
    }
    loader_.ReleaseAll();
}

// The built sample data holds every HUD package of the shipped language and every cue sheet a
// battle can ask for: each roster fighter, with a comment of each kind, loads through the
// engine's file loader, its comment archive mounted there.
class HudSoundSampleDataTest : public Eva::Testing::TextureDeviceTest {};

TEST_F(HudSoundSampleDataTest, EveryFighterAndCommentLoads) {
    Testing::SampleDataSession session;
    const std::filesystem::path& data = session.GetPath();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    ASSERT_TRUE(session.IsReady());
    ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
    Loader hud;
    Sound::Loader sound;
    // Polls both loaders until they are loaded, one reports an error, or 2000 rounds are used up,
    // so a stuck load fails the test instead of hanging it. The checks after the loop cover all
    // three endings, and the failures taken from the resource manager name the file concerned.
    const auto settle = [&](const LoadRequest& request) {
        for (int i = 0; i < 2000; ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            if ((hud.IsLoaded(request) && sound.IsLoaded(request)) || hud.GetError(request) != 0 ||
                sound.GetError(request) != 0)
                break;
            // The cue sheets are polled here: let the file thread serve one more pass.
            Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
            // The count is read before Wake. Read afterwards, it might already include the pass
            // just woken, and the wait would then be for one more.
            const uint64_t passes = files->GetPassCount();
            files->Wake();
            files->WaitForPasses(passes + 1);
        }
        EXPECT_TRUE(hud.IsLoaded(request));
        EXPECT_TRUE(sound.IsLoaded(request));
        EXPECT_EQ(hud.GetError(request), 0);
        EXPECT_EQ(sound.GetError(request), 0);
        for (const ResourceFailure& f : ResourceManager::GetInstance()->TakeFailures())
            ADD_FAILURE() << f.path << ": " << f.text;
    };
    hud.LoadResident();
    sound.LoadResident();
    LoadRequest common;
    hud.Acquire(common);
    settle(common);
    BattleSetup setup;
    setup.Block.Stage = 4;
    setup.Players[0].ControlKind = kControlLocal;
    setup.Players[1].ControlKind = kControlComputer;
    // Side 1 runs through the roster backwards. 43 is odd, so fighter and 43 - fighter are never
    // equal: no round is a mirror match, and each fighter appears once on each side.
    for (int32_t fighter = 0; fighter < 44; ++fighter) {
        SCOPED_TRACE(fighter);
        setup.Players[0].Fighter = fighter;
        setup.Players[1].Fighter = 43 - fighter;
        setup.Players[0].Selection4 = fighter;            // a fighter's comment
        // fighter % 15 gives 0 to 14, hence ids 44 to 58: the eleven random and four special
        // comments. In 44 rounds each comes up at least twice.
        setup.Players[1].Selection4 = 44 + fighter % 15;  // the random and special ones
        setup.Players[0].VoiceFlag = fighter & 1;
        // Steps by three and wraps at 125, so the rounds use 44 different ids: 41 gives 123, 42
        // gives 1 and 43 gives 4.
        setup.Block.BgmId = (fighter * 3) % 125;
        LoadRequest battle;
        battle.Kind = kLoadAll;
        battle.Setup = &setup;
        battle.Rule = setup.Block.Rule;
        battle.Rule.BattleKind = 0;
        battle.Rule.Variant = fighter % 3;
        hud.Acquire(battle);
        sound.Acquire(battle);
        settle(battle);
        // The battle's files go after each round, so the next pair starts without them, while the
        // resident and common rows stay loaded throughout.
        hud.Release(battle);
        sound.Release(battle);
    }
    // The remaining rows are dropped by hand because the loader objects live until the end of the
    // test, after the resource manager has been finalized.
    hud.Release(common);
    hud.UnloadResident();
    sound.UnloadResident();
    ResourceManager::GetInstance()->Finalize();
}

// The sample battle loads through the game's own loaders, from the built sample data through
// the engine's file loader and its signature rules.
TEST_F(HudSoundSampleDataTest, TheSampleBattleLoadsThroughTheGameLoaders) {
    Testing::SampleDataSession session;
    const std::filesystem::path& data = session.GetPath();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    ASSERT_TRUE(session.IsReady());
    // Puts the game's loaders behind the battle system, which is why the checks below ask the
    // singletons and not local objects. The last line of the test clears them again.
    LoaderTraverser::UseGameLoaders();
    System* system = System::GetInstance();
    ASSERT_EQ(system->Initialize(), 0);
    Request* request = Request::Create(nullptr, -1);
    ASSERT_NE(request, nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        request->SetFighter(side, side * 7);
        request->SetCostume(side, 0);
        request->SetColor(side, side);
        request->SetControlKind(side, side == 0 ? kControlLocal : kControlComputer);
    }
    request->SetStage(3);
    request->SetBgmId(3);
    request->RequestAll();
    ASSERT_NE(system->Setup(request), nullptr);
    bool loaded = false;
    // Load is called once per round and ends the loop when it returns true. A reported failure or
    // the limit of 2000 rounds ends it as well.
    for (int i = 0; i < 2000 && !loaded && !system->IsLoadFailed(); ++i) {
        ResourceManager::GetInstance()->WaitIdle();
        loaded = system->Load();
        Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
        const uint64_t passes = files->GetPassCount();
        files->Wake();
        files->WaitForPasses(passes + 1);
    }
    // EXPECT lets the test run on after a failed load, so that the shutdown below still happens.
    EXPECT_TRUE(loaded) << "load error kind " << system->GetLoadError().kind << ", code "
                        << system->GetLoadError().code;
    for (const ResourceFailure& f : ResourceManager::GetInstance()->TakeFailures())
        ADD_FAILURE() << f.path << ": " << f.text;
    // Package 11's texture is filled by a battle request and not by the resident or common loads,
    // so a pointer here shows that the request for both sides reached the HUD loader.
    EXPECT_NE(Loader::GetInstance()->GetPackage(11).Textures, nullptr);
    EXPECT_GE(Sound::Loader::GetInstance()->GetCueSheetId(0, 0), 0);
    // The battle's sound unit plays the common sounds from the loader's sheet.
    EXPECT_EQ(Sound::GetCommonCueSheet(), Sound::Loader::GetInstance()->GetCueSheetHandle(0, 0));
    // Stop and Teardown belong to a battle that finished loading. Shutdown and the request's
    // Destroy run in both cases.
    if (loaded) {
        system->Stop();
        system->Teardown();
    }
    system->Shutdown();
    request->Destroy();
    LoaderTraverser::SetLoaders({});
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
