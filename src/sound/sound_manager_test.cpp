// The game sound manager: the volume model (clamps, group 8 and category 10, music mute),
// handle pools (stealing, serials, double frees), cue sheets and binds by handle, the game SE
// players, and a manager over a layer without an engine.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shim/audio/audio_kit.h"
#include "sound/em_sound.h"
#include "sound/handle_pool.h"
#include "sound/sound_resource.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Sound {
namespace {

using Testing::CueSheetImage;

// The length goes along with the bytes, so an image may hold zero bytes. No name is passed, unlike
// in the damaged-sheet test below.
int32_t Load(const std::string& image) {
    return LoadCueSheet(image.data(), static_cast<uint32_t>(image.size()));
}

// Goes from the handle to its slot and from there to the kit's player, and reads the level of what
// is playing. GetEffectiveVolume gives the manager's own result, so comparing both shows whether a
// change really reached the kit.
float KitVolume(int32_t handle) {
    return AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(GetPlayerSlot(handle))).playingVolume;
}

TEST(SoundManagerTest, VolumesClampAndTheWideKindsLeaveTheirExceptions) {
    Testing::ScopedSoundLayer sound;
    EXPECT_EQ(GetMasterVolume(), 1.0f);  // full level from the start
    // Group 0 starts below full level, which is why music plays at 0.75 in the tests that follow.
    EXPECT_EQ(GetGroupVolume(0), 0.75f);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*apply)();
        int32_t group;   // group to read, -1 none
        float groupValue;
        int32_t category;  // category to read, -1 none
        float categoryValue;
    };
    // The rows come in pairs where a wide kind is concerned: one reads a member it must change,
    // the other a neighbour it must leave. Group 8 at 0.5 gives 0.5 in group 5, the last it
    // covers, while group 6 keeps 1.0.
    const Case cases[] = {
        {"group 1.5 stored as 1.0", [] { SetGroupVolume(2, 1.5f); }, 2, 1.0f, -1, 0},
        {"group -0.2 stored as 0", [] { SetGroupVolume(2, -0.2f); }, 2, 0.0f, -1, 0},
        {"group 8 sets 0-5", [] { SetGroupVolume(8, 0.5f); }, 5, 0.5f, -1, 0},
        {"group 8 leaves 6", [] { SetGroupVolume(8, 0.5f); }, 6, 1.0f, -1, 0},
        {"group 7 does nothing", [] { SetGroupVolume(7, 0.5f); }, 0, 0.75f, -1, 0},
        {"category 10 sets 0-7", [] { SetCategoryVolume(10, 0.25f); }, -1, 0, 7, 0.25f},
        {"category 10 leaves 8", [] { SetCategoryVolume(10, 0.25f); }, -1, 0, 8, 1.0f},
        {"category 11 sets 1", [] { SetCategoryVolume(11, 0.5f); }, -1, 0, 1, 0.5f},
        {"category 11 leaves 2", [] { SetCategoryVolume(11, 0.5f); }, -1, 0, 2, 1.0f},
        {"category 12 sets 4", [] { SetCategoryVolume(12, 0.5f); }, -1, 0, 4, 0.5f},
        {"category 13 leaves 4", [] { SetCategoryVolume(13, 0.5f); }, -1, 0, 4, 1.0f},
        {"category 9 does nothing", [] { SetCategoryVolume(9, 0.5f); }, -1, 0, 8, 1.0f},
        {"category 1.5 stored as 1.0", [] { SetCategoryVolume(3, 1.5f); }, -1, 0, 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarting the manager brings the starting levels back for each row. Without it the 0.5
        // that group 8 wrote to group 0 would still be there when the group 7 row expects 0.75.
        Finalize();
        Initialize();
        c.apply();
        if (c.group >= 0) {
            EXPECT_EQ(GetGroupVolume(c.group), c.groupValue);
        }
        if (c.category >= 0) {
            EXPECT_EQ(GetCategoryVolume(c.category), c.categoryValue);
        }
    }
    // The master level is held at the bottom only: 1.5 stays 1.5, while -3.0 becomes 0. Groups and
    // categories are also cut at 1.0.
    SetMasterVolume(1.5f);
    EXPECT_EQ(GetMasterVolume(), 1.5f);
    SetMasterVolume(-3.0f);
    EXPECT_EQ(GetMasterVolume(), 0.0f);
}

TEST(SoundManagerTest, EffectiveVolumesFollowMasterGroupCategoryAndMusicMute) {
    Testing::ScopedSoundLayer sound;
    const int32_t sheet = Load(CueSheetImage(4));
    ASSERT_NE(sheet, kNoHandle);
    const int32_t music = CreatePlayer();
    const int32_t jingle = CreatePlayer();
    const int32_t effect = CreatePlayer();
    // The third argument is the category. The three players differ in it so that the music mute
    // can be seen to take 0 and 1 and to pass over 2.
    ASSERT_EQ(PlayCue(sheet, 0, 0, music), 1);
    ASSERT_EQ(PlayCue(sheet, 1, 1, jingle), 1);
    ASSERT_EQ(PlayCue(sheet, 2, 2, effect), 1);
    SetCategoryVolume(2, 0.5f);
    // Master 1.0, group 0.75 and category 1.0 multiply to 0.75. The effect has only its category
    // lowered, so it gets 0.5.
    EXPECT_FLOAT_EQ(GetEffectiveVolume(music), 0.75f);
    EXPECT_FLOAT_EQ(GetEffectiveVolume(effect), 0.5f);
    EXPECT_FLOAT_EQ(KitVolume(effect), 0.5f);  // a playing cue takes it at once
    SetBgmMute(1);
    EXPECT_EQ(GetEffectiveVolume(music), 0.0f);
    EXPECT_EQ(GetEffectiveVolume(jingle), 0.0f);
    EXPECT_FLOAT_EQ(GetEffectiveVolume(effect), 0.5f);
    EXPECT_EQ(KitVolume(music), 0.0f);
    // Unmuting brings 0.75 back on cues that were never restarted, so the mute must hide the
    // stored levels and not overwrite them.
    SetBgmMute(0);
    EXPECT_FLOAT_EQ(KitVolume(music), 0.75f);
    EXPECT_FLOAT_EQ(KitVolume(jingle), 0.75f);
    SetMasterVolume(0.0f);
    EXPECT_EQ(KitVolume(effect), 0.0f);
    SetMasterVolume(1.0f);
    // A player's own volume is cut at 1.0: 2.0 counts as 1.0 and the result stays 1.0 * 0.5 = 0.5.
    // Uncut it would come to 1.0.
    SetPlayerVolume(effect, 2.0f);
    EXPECT_FLOAT_EQ(GetEffectiveVolume(effect), 0.5f);
    // A control value that is not a number must not travel on to the kit; after the update the
    // playing cue holds 1.0.
    SetPlayerAisac(effect, "Pan", NAN);
    UpdatePlayer(effect);
    EXPECT_EQ(AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(GetPlayerSlot(effect)))
                  .playingAisac.at("Pan"),
              1.0f);
    // Cues at or above the count, unknown categories and handles play nothing.
    EXPECT_EQ(PlayCue(sheet, 4, 2, effect), 0);
    // The sheet and cue are good here and only the category is unknown, so the refusal can come
    // from nothing else. The next line does the same for the handle.
    EXPECT_EQ(PlayCue(sheet, 0, 9, effect), 0);
    EXPECT_EQ(PlayCue(sheet, 0, 2, kNoHandle), 0);
    // The pause goes by group: music of category 0 belongs to group 0 and stops, the effect does
    // not.
    PauseGroup(0, 1);
    EXPECT_TRUE(AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(GetPlayerSlot(music))).paused);
    EXPECT_FALSE(AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(GetPlayerSlot(effect))).paused);
}

TEST(SoundManagerTest, TheMixCarriesMasterGroupCategoryPanAndDownmix) {
    // One cue of a constant 8000 on an effects player (category 4, group 3): what each setting
    // makes of it at the end of a frame's chunk, left and right.
    struct Case {
        const char* what;
        // The player's handle is passed in because each row creates its own player; rows about
        // shared levels ignore it.
        void (*apply)(int32_t player);
        int16_t left, right;
    };
    const Case cases[] = {
        {"as it is", [](int32_t) {}, 8000, 8000},
        {"category at a half", [](int32_t) { SetCategoryVolume(4, 0.5f); }, 4000, 4000},
        {"group at a quarter", [](int32_t) { SetGroupVolume(3, 0.25f); }, 2000, 2000},
        {"another category is not heard in it", [](int32_t) { SetCategoryVolume(5, 0.0f); }, 8000,
         8000},
        {"master at 0", [](int32_t) { SetMasterVolume(0.0f); }, 0, 0},
        {"player volume and category together",
         [](int32_t p) {
             // Both factors apply: 8000 * 0.5 * 0.5 = 2000.
             SetPlayerVolume(p, 0.5f);
             SetCategoryVolume(4, 0.5f);
         },
         2000, 2000},
        {"panned right",
         [](int32_t p) {
             SetPlayerAisac(p, "Pan", 1.0f);
             UpdatePlayer(p);
         },
         0, 8000},
        {"folded to mono",
         [](int32_t p) {
             // The pan is there to make the fold visible: 0 on the left and 8000 on the right
             // average to 4000 on both sides. A centred cue would give 8000 with or without the
             // fold.
             EmSoundSetDownmixMode(1);
             SetPlayerAisac(p, "Pan", 1.0f);
             UpdatePlayer(p);
         },
         4000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layer for every row keeps the levels set by one row out of the next.
        Testing::ScopedSoundLayer sound;
        // This has to come after the layer is built, since its constructor resets the kit's test
        // control, and before EmSoundExecute, which produces the mix.
        AudioKit::KitTest().keepMix = true;
        // 96000 frames at 48000 per second last 2 seconds, as long as the cue itself, so the chunk
        // that is read lies well inside the wave.
        const int32_t sheet = Load(Testing::WaveCueSheetImage(Testing::ConstantWaveBlock(96000, 8000)));
        const int32_t player = CreatePlayer();
        ASSERT_EQ(PlayCue(sheet, 0, 4, player), 1);
        c.apply(player);
        EmSoundExecute();
        const std::vector<int16_t>& mix = AudioKit::KitTest().mix;
        ASSERT_FALSE(mix.empty());
        // Samples alternate left and right, so the last two entries are the final frame of the
        // chunk.
        EXPECT_EQ(mix[mix.size() - 2], c.left);
        EXPECT_EQ(mix[mix.size() - 1], c.right);
    }
}

TEST(SoundManagerTest, AOneShotStealsTheOldestUnkeptPlayer) {
    Testing::ScopedSoundLayer sound;
    // Cues of a minute cannot run out during the test, so a node becomes free only by a stop, a
    // destroy or a steal.
    const int32_t sheet = Load(CueSheetImage(1, 60000));
    ASSERT_NE(sheet, kNoHandle);
    // The two game SE players are kept already; two more kept, 28 one-shots fill the pool.
    const int32_t kept[2] = {CreatePlayer(), CreatePlayer()};
    for (int32_t handle : kept) ASSERT_EQ(PlayCue(sheet, 0, 2, handle), 1);
    std::vector<int32_t> shots;
    // 2 game SE players, 2 kept here and 28 one-shots make 32 nodes in use.
    for (int32_t i = 0; i < 28; ++i) shots.push_back(PlayOneShot(sheet, 0, 2));
    for (int32_t handle : shots) ASSERT_NE(handle, kNoHandle);
    const int32_t stolen = PlayOneShot(sheet, 0, 2);
    ASSERT_NE(stolen, kNoHandle);
    // The upper 16 bits of a handle name the node and the lower 16 its serial. The steal keeps the
    // node and raises the serial by one, wrapping from 0xFFFF to 0, so the old handle no longer
    // matches.
    EXPECT_EQ(stolen >> 16, shots[0] >> 16);  // same node
    EXPECT_EQ(stolen & 0xFFFF, ((shots[0] & 0xFFFF) + 1) & 0xFFFF);
    EXPECT_FALSE(IsPlaying(shots[0]));
    EXPECT_TRUE(IsPlaying(stolen));
    // A kept player is taken the same way when every node is in use.
    const int32_t keptSteal = CreatePlayer();
    // The node of shots[0] now carries the newest one-shot, which leaves shots[1] as the oldest.
    EXPECT_EQ(keptSteal >> 16, shots[1] >> 16);
    EXPECT_EQ(GetPlayerSlot(shots[1]), -1);

    // Freeing twice: the second finds nothing.
    EXPECT_EQ(DestroyPlayer(shots[2]), 1);
    EXPECT_EQ(DestroyPlayer(shots[2]), 0);
    // A stopped one-shot dies; a stopped kept player stays valid.
    EXPECT_EQ(StopPlayer(shots[3], 1), 1);
    EXPECT_EQ(GetPlayerSlot(shots[3]), -1);
    EXPECT_EQ(StopPlayer(kept[0], 1), 1);
    EXPECT_NE(GetPlayerSlot(kept[0]), -1);
    // Stopping everything reclaims the one-shots; kept players stay.
    StopAll();
    EXPECT_NE(GetPlayerSlot(kept[1]), -1);
    EXPECT_NE(GetPlayerSlot(keptSteal), -1);
    // shots[4] was not stopped, destroyed or stolen before, so StopAll alone accounts for its end.
    EXPECT_EQ(GetPlayerSlot(shots[4]), -1);
}

// A cue sheet whose bytes are damaged is refused and named once, with the reason; a sheet that
// is only refused for want of room says nothing.
TEST(SoundManagerTest, ADamagedCueSheetIsNamedOnceWithTheReason) {
    Testing::ScopedSoundLayer sound;
    const std::string whole = CueSheetImage(3);
    std::string noise(300, '\0');
    uint32_t seed = 99;
    // A fixed seed gives the same noise on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift takes bits from the upper half, which vary
    // more than the lowest ones.
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"sound\\cut.csb", whole.substr(0, whole.size() / 2)},
                 {"sound\\noise.csb", noise}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // Three loads of the same damaged sheet must all be refused, yet leave a single message.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(LoadCueSheet(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.name),
                      kNoHandle);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string start = std::string("sound: the cue sheet ") + c.name + " is damaged (";
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix.
        EXPECT_EQ(said.rfind(start, 0), 0u) << said;
        EXPECT_NE(said.find("); its sounds play silent\n"), std::string::npos) << said;
        // If the first line break is also the last character, there is exactly one line.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
        // The text must be longer than its fixed start and end together, so at least one character
        // of reason stands between them.
        EXPECT_GT(said.size(), start.size() + std::string("); its sounds play silent\n").size())
            << "no reason given";
    }
    ::testing::internal::CaptureStderr();
    EXPECT_NE(LoadCueSheet(whole.data(), static_cast<uint32_t>(whole.size()), "sound\\good.csb"),
              kNoHandle);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(SoundManagerTest, SheetsAndBindsByHandle) {
    Testing::ScopedSoundLayer sound;
    std::vector<int32_t> sheets;
    // The game SE sheet of the start-up is missing here, so all 16 kit places are free.
    for (int32_t i = 0; i < 16; ++i) sheets.push_back(Load(CueSheetImage(2)));
    for (int32_t handle : sheets) ASSERT_NE(handle, kNoHandle);
    EXPECT_EQ(Load(CueSheetImage(2)), kNoHandle);  // the 17th sheet fails
    EXPECT_EQ(GetCueCount(sheets[0]), 2);
    EXPECT_STREQ(GetCueUserData(sheets[0], 1), "cue 1");
    // The sheet has cues 0 and 1, so index 2 is the first one past the end and gives null, not an
    // empty string.
    EXPECT_EQ(GetCueUserData(sheets[0], 2), nullptr);
    EXPECT_EQ(ReleaseCueSheet(sheets[0]), 1);
    // A released handle stays dead: releasing again answers 0 and its cue count reads 0, with no
    // effect on the other sheets.
    EXPECT_EQ(ReleaseCueSheet(sheets[0]), 0);
    EXPECT_EQ(GetCueCount(sheets[0]), 0);
    EXPECT_NE(Load(CueSheetImage(2)), kNoHandle);  // its place is free again
    EXPECT_EQ(Load("not a sheet"), kNoHandle);

    // Sets the kit's answer for this path beforehand, so the bind completes without an archive
    // file.
    AudioKit::KitTest().binds["w.cpk"] = {0, AudioKit::kBinderComplete};
    const int32_t bind = BindWaveData("w.cpk");
    ASSERT_NE(bind, kNoHandle);
    EXPECT_EQ(GetBindStatus(bind), kEmSoundBindComplete);
    EXPECT_EQ(AttachWaveData(sheets[1], bind), 1);
    EXPECT_EQ(GetBindStatus(kNoHandle), kEmSoundBindOther);
    EXPECT_EQ(UnbindWaveData(bind), 1);
    EXPECT_EQ(UnbindWaveData(bind), 0);
}

TEST(SoundManagerTest, GameSePlaysOnItsTwoPlayers) {
    Testing::ScopedSoundLayer sound(false);
    // The constructor resets the test control, so logging can be turned off only after it. The
    // manager is therefore left out there and started by hand on the next line.
    AudioKit::KitTest().logCalls = false;
    Initialize();
    // The start-up sheet is missing in this folder: its resource failed, and plays do nothing.
    ASSERT_NE(GetGameSeResource(), nullptr);
    EXPECT_EQ(GetGameSeResource()->GetState(), kSoundResourceFailed);
    EXPECT_EQ(PlayGameSe(0, 0), 0);
    // The two players exist even though their sheet failed, so a valid player handle does not mean
    // that a game SE can sound.
    EXPECT_NE(GetGameSePlayer(0), kNoHandle);
    EXPECT_NE(GetGameSePlayer(1), kNoHandle);
    EXPECT_EQ(PlayGameSe(0, 2), 0);
    // Only 0 and 1 name players; beyond them the calls answer false or 0.
    EXPECT_FALSE(IsGameSePlaying(2));
    EXPECT_EQ(StopGameSe(3, 1), 0);
}

TEST(SoundManagerTest, WithoutAManagerOrAnEngineNothingPlays) {
    {
        // The inner block ends this layer before the next is built. Both work on the same global
        // layer and manager, which the destructor shuts down.
        Testing::ScopedSoundLayer sound(false);
        // -1.0 cannot be a stored level, as the master is never kept below 0, so it marks the
        // missing manager.
        EXPECT_EQ(GetMasterVolume(), -1.0f);
        EXPECT_EQ(Load(CueSheetImage(1)), kNoHandle);
        EXPECT_EQ(CreatePlayer(), kNoHandle);
        EXPECT_EQ(PlayGameSe(0, 0), 0);
        // Setting a level without a manager is ignored and must not create one, which the next
        // line checks.
        SetMasterVolume(0.5f);
        EXPECT_FALSE(IsCreated());
    }
    Testing::ScopedSoundLayer silent(true, false);
    EXPECT_EQ(silent.result, 0);
    EXPECT_FALSE(EmSoundIsReady());
    ASSERT_NE(GetGameSeResource(), nullptr);
    EXPECT_EQ(GetGameSeResource()->GetState(), kSoundResourceReady);  // born ready
    // Ready does not promise a sheet: without an engine the resource is ready while its handle is
    // still kNoHandle, so users must cope with that pair.
    EXPECT_EQ(GetGameSeResource()->GetCueSheetHandle(), kNoHandle);
    EXPECT_EQ(Load(CueSheetImage(1)), kNoHandle);
    EXPECT_EQ(PlayOneShot(0, 0, 2), kNoHandle);
    EXPECT_EQ(PlayGameSe(0, 0), 0);
    EXPECT_EQ(BindWaveData("w.cpk"), kNoHandle);
}

}  // namespace
}  // namespace Prelk::Game::Sound
