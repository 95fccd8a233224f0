// The sound loader and its cue sheets: music names by category, narration by battle kind,
// variant and local side, readiness and failure of a battle's request (sheets registered and
// their waves bound through the sound layer), releases, and the cue-sheet ids.
#include "battle/sound/sound_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/resource/resource_test_support.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Battle::Sound {
namespace {

// Gives each test its own loader instead of the shared instance, so no sheets carry over from one
// test to the next.
class SoundLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Files a test does not add itself are made on demand: a wave archive for a path ending in
        // .cpk, a cue sheet for any other.
        files_.SetDefaultMaker([](const std::string& path) {
            const bool waves = path.size() > 4 && path.compare(path.size() - 4, 4, ".cpk") == 0;
            return waves ? Prelk::Testing::WaveArchiveImage() : Prelk::Testing::CueSheetImage(1);
        });
        setup_.Block.PlayerCount = 2;
        setup_.Block.Stage = 3;
        // Id -1 has neither a name nor a slot, so a test gets music only by setting an id.
        setup_.Block.BgmId = -1;
    }
    void TearDown() override {
        // Finalize releases only music and narration, so the common sheet needs this call of its
        // own.
        loader_.UnloadResident();
        loader_.Finalize();
    }
    // The rule is copied into the request but the set-up is only pointed to. A later change to
    // setup_ therefore shows through a request already built, while a change to its rule does not.
    LoadRequest Battle(int32_t kind, int32_t variant = 0) {
        LoadRequest request;
        request.Kind = kLoadAll;
        request.Setup = &setup_;
        request.Rule = setup_.Block.Rule;
        request.Rule.BattleKind = kind;
        request.Rule.Variant = variant;
        return request;
    }
    void Sides(int32_t control0, int32_t control1) {
        setup_.Players[0].ControlKind = control0;
        setup_.Players[1].ControlKind = control1;
    }

    // Members are destroyed in reverse order, so the loader and its sheets go before the file
    // system and the sound layer they were loaded through.
    Prelk::Testing::ScopedSoundLayer sound_;
    Testing::FakeFileSystem files_;
    Loader loader_;
    BattleSetup setup_;
};

TEST_F(SoundLoaderTest, MusicIsNamedByItsCategory) {
    const std::string bgm = "battle/sound/bgm/BGM_";
    struct Case {
        int32_t id;
        int32_t stage;
        std::string path;
    };
    // Id 45 stands for fighter 15 and id 80 for fighter 6, so the two fighter ranges start at 30
    // and 74. Ids 118 and 122 are the ends of the special music, and -1 and 125 lie just outside
    // the slots.
    const Case cases[] = {
        {45, 3, bgm + GetFighterCode(15) + "_2CH.csb"},
        {5, 12, bgm + GetStageCode(12) + ".csb"},  // the set-up's stage, not the id's
        {80, 3, bgm + GetFighterCode(6) + "_4CH.csb"},
        {118, 3, bgm + "KAZ_EXT.csb"},
        {122, 3, bgm + "NOZ_EXT.csb"},
        {123, 3, bgm + "TRL.csb"},
        {124, 3, bgm + "TNM.csb"},
        {0, -1, ""},  // no stage code: no music
        {-1, 3, ""},
        {125, 3, ""},
    };
    // Two local sides make kind 1 a versus battle, so each Acquire below also loads the generic
    // narration and IsLoaded waits for it.
    Sides(kControlLocal, kControlLocal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setup_.Block.BgmId = c.id;
        setup_.Block.Stage = c.stage;
        EXPECT_EQ(ChooseCueSheets(Battle(1)).musicPath, c.path);
        loader_.Acquire(Battle(1));
        if (!c.path.empty()) {
            ASSERT_NE(loader_.GetCueSheet(1, c.id), nullptr);
            EXPECT_EQ(loader_.GetCueSheet(1, c.id)->GetPath(), c.path);
        }
        // Without music to wait for, the battle is not held up.
        EXPECT_TRUE(loader_.IsLoaded(Battle(1)));
        // Empties the slots again, so that the next case cannot pass on a sheet left by this one.
        loader_.Release(Battle(1));
        // Ids -1 and 125 have no slot that could be checked.
        if (c.id >= 0 && c.id < kMusicCount) {
            EXPECT_EQ(loader_.GetCueSheet(1, c.id), nullptr);
        }
    }
    // Battles of kind 2 load nothing.
    setup_.Block.BgmId = 45;
    // Id 45 did load music in the cases above, so only the kind can keep the slot empty here.
    loader_.Acquire(Battle(2));
    EXPECT_EQ(loader_.GetCueSheet(1, 45), nullptr);
}

TEST_F(SoundLoaderTest, NarrationFollowsKindVariantAndLocalSide) {
    const std::string nar = "battle/sound/narration/";
    const std::string zeb = GetFighterCode(0);
    // The waves field tells whether the first filled slot should have a wave archive; it plays no
    // part when both slots are empty.
    struct Case {
        const char* what;
        int32_t kind, variant, language, control0, control1;
        std::string slot0, slot1;
        bool waves;
    };
    // Side 0 is fighter 0 with voice flag 1 and side 1 is fighter 37 with flag 0, so per-side
    // names end in _E for slot 0 and _J for slot 1. The language column matters only to the
    // generic narration.
    const Case cases[] = {
        {"versus, English", 1, 0, 1, kControlLocal, kControlRemote, nar + "BTL_NAR_E.csb", "",
         true},
        {"versus, Japanese", 1, 0, 0, kControlLocal, kControlLocal, nar + "BTL_NAR_J.csb", "",
         true},
        {"versus the computer", 1, 0, 1, kControlLocal, kControlComputer, "", "", false},
        {"arcade, rival", 0, 1, 0, kControlLocal, kControlComputer, nar + zeb + "_RV1_PLY_E.csb",
         nar + zeb + "_RV1_ENM_J.csb", true},
        {"arcade, normal", 0, 0, 0, kControlComputer, kControlLocal, "",
         nar + GetFighterCode(37) + "_NML_J.csb", true},
        {"arcade, two players", 0, 0, 1, kControlLocal, kControlLocal, nar + "BTL_NAR_E.csb", "",
         true},
        {"arcade, no local side", 0, 0, 0, kControlRemote, kControlComputer, "", "", false},
        {"online, computers only", 7, 0, 0, kControlComputer, kControlComputer, "", "", false},
        {"online, variant 3", 7, 3, 0, kControlLocal, kControlRemote, "", "", false},
        {"online, versus", 7, 0, 0, kControlLocal, kControlRemote, nar + "BTL_NAR_J.csb", "", true},
        {"extra boss", 0, 2, 0, kControlLocal, kControlComputer, "",
         nar + GetFighterCode(37) + "_EXB_" + zeb + "_J.csb", false},
        {"other kind", 4, 0, 0, kControlLocal, kControlLocal, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sides(c.control0, c.control1);
        setup_.Players[0].Fighter = 0;
        setup_.Players[0].VoiceFlag = 1;
        setup_.Players[1].Fighter = 37;
        setup_.Players[1].VoiceFlag = 0;
        LoadRequest request = Battle(c.kind, c.variant);
        // Set on the request, because Battle has already copied the rule out of the set-up.
        request.Rule.Language = c.language;
        request.Rule.RivalNumber = 0;
        const CueSheetChoice choice = ChooseCueSheets(request);
        EXPECT_EQ(choice.narrationPath[0], c.slot0);
        EXPECT_EQ(choice.narrationPath[1], c.slot1);
        // Cases that fill only slot 1, such as the extra boss, are checked through that slot.
        const std::string& first = c.slot0.empty() ? c.slot1 : c.slot0;
        const std::string& wave =
            c.slot0.empty() ? choice.narrationWaveData[1] : choice.narrationWaveData[0];
        if (!first.empty()) {
            // Dropping the last four characters removes .csb, so the archive must have the same
            // folder and base name as the sheet.
            EXPECT_EQ(wave, c.waves ? first.substr(0, first.size() - 4) + ".cpk" : "");
        }
    }
    // A rival number outside 0..1 names no narration.
    Sides(kControlLocal, kControlComputer);
    // Uses the sides and variant that do name a rival narration for number 0, so the number alone
    // makes the difference.
    LoadRequest rival = Battle(0, 1);
    rival.Rule.RivalNumber = 2;
    EXPECT_EQ(ChooseCueSheets(rival).narrationPath[0], "");
}

TEST_F(SoundLoaderTest, ABattleWaitsForItsSheetsAndReportsFailures) {
    loader_.LoadResident();
    ASSERT_NE(loader_.GetCueSheet(0, 0), nullptr);
    EXPECT_EQ(loader_.GetCueSheet(0, 0)->GetWaveDataPath(), "battle/sound/BTL_CMN.cpk");
    // Asking for the id also polls the sheet, which is what brings the common sheet to ready here.
    EXPECT_GE(loader_.GetCueSheetId(0, 0), 0);
    EXPECT_EQ(files_.FlagsOf("battle/sound/BTL_CMN.csb"), Game::Sound::kCueSheetFileFlags);

    // Arcade rival battle: music and both narration slots must be ready.
    Sides(kControlLocal, kControlComputer);
    setup_.Players[0].Fighter = 0;
    // Id 40 is fighter 10's music, 40 - 30, the same file that is made to fail further down.
    setup_.Block.BgmId = 40;
    const std::string nar = std::string("battle/sound/narration/") + GetFighterCode(0);
    // Adding the enemy's two files by hand keeps them pending until Arrive, so the test can stop
    // between the sheet and its waves.
    Testing::FakeFile* enemy = files_.Add(nar + "_RV1_ENM_J.csb");
    Testing::FakeFile* enemyWaves = files_.Add(nar + "_RV1_ENM_J.cpk");
    const LoadRequest request = Battle(0, 1);
    loader_.Acquire(request);
    EXPECT_FALSE(loader_.IsLoaded(request));
    // The slot holds a sheet by now, but one that is not ready has no id to give.
    EXPECT_EQ(loader_.GetCueSheetId(2, 1), -1);
    enemy->Arrive(Prelk::Testing::CueSheetImage(1));
    EXPECT_FALSE(loader_.IsLoaded(request));  // still binding its waves
    enemyWaves->Arrive(Prelk::Testing::WaveArchiveImage());
    EXPECT_TRUE(loader_.IsLoaded(request));
    EXPECT_EQ(loader_.GetError(request), 0);
    EXPECT_GE(loader_.GetCueSheetId(1, 40), 0);
    EXPECT_GE(loader_.GetCueSheetId(2, 1), 0);
    // One past the last music slot, a negative index, one past the last narration slot and an
    // unknown group.
    for (auto [group, index] : {std::pair{1, 125}, {1, -1}, {2, 2}, {3, 0}})
        EXPECT_EQ(loader_.GetCueSheetId(group, index), -1) << group << "/" << index;
    EXPECT_TRUE(loader_.IsLoaded(Battle(2)));
    // A request of another kind is reported as loaded without a look at any sheet.
    LoadRequest fighter;
    fighter.Kind = kLoadFighter;
    EXPECT_TRUE(loader_.IsLoaded(fighter));
    // This request counts both slots, and slot 0 is filled, so slot 1 is freed along with it.
    loader_.Release(request);
    EXPECT_EQ(loader_.GetCueSheet(1, 40), nullptr);
    EXPECT_EQ(loader_.GetCueSheet(2, 0), nullptr);
    EXPECT_EQ(loader_.GetCueSheet(2, 1), nullptr);

    // A failed music sheet fails the battle's request, not the others.
    files_.Add(std::string("battle/sound/bgm/BGM_") + GetFighterCode(10) + "_2CH.csb")
        ->FailWith(-2);
    setup_.Block.BgmId = 40;
    // The request still points to setup_, so it can be used again after the release and picks up
    // the id set above.
    loader_.Acquire(request);
    // A failed sheet never becomes ready, so a caller has to ask GetError to tell failure from
    // waiting.
    EXPECT_FALSE(loader_.IsLoaded(request));
    EXPECT_EQ(loader_.GetError(request), 1);
    EXPECT_EQ(loader_.GetError(fighter), 0);

    // Releasing with music id -1 deletes no music and keeps the common sheet.
    setup_.Block.BgmId = -1;
    // The id is read at release time, so the sheet acquired under id 40 stays in its slot until
    // ReleaseAll.
    loader_.Release(request);
    EXPECT_NE(loader_.GetCueSheet(1, 40), nullptr);
    EXPECT_NE(loader_.GetCueSheet(0, 0), nullptr);
    loader_.ReleaseAll();
    EXPECT_EQ(loader_.GetCueSheet(1, 40), nullptr);
    EXPECT_NE(loader_.GetCueSheet(0, 0), nullptr);

    // A failed common sheet fails every battle.
    loader_.UnloadResident();
    files_.Add("battle/sound/BTL_CMN.csb")->FailWith(-3);
    loader_.LoadResident();
    // Kind 2 has no sheets of its own, so this error can come only from the common sheet.
    EXPECT_EQ(loader_.GetError(Battle(2)), 1);
    EXPECT_FALSE(loader_.IsLoaded(Battle(2)));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound
