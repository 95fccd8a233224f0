// The windows' sounds and the numbers their movies hand over.
#include "data/menu/select/movie_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/menu/menu_resources.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"

namespace Prelk::GameEvents::CharaSelect {
namespace {

constexpr uint32_t kTwoPlayers = kPlayer0Takes | kPlayer1Takes;

// Id 2 shows the three ways a cue is picked: 1 for player 0, 4 for player 1 and 7 on a one-player
// screen. The refusing rows cover both ends of the id and of the variant. INT32_MAX as the variant
// is there because index arithmetic on it would overflow, so the lookup has to turn it down rather
// than compute with it.
TEST(WindowSounds, TheTableMapsIdAndSideToACueOrRefuses) {
    struct Case {
        uint32_t flags;
        int32_t variant;
        int32_t id;
        int32_t cue;
    };
    for (const Case& c : {
             Case{kTwoPlayers, 0, 2, 1},    // player 0's cursor
             Case{kTwoPlayers, 1, 2, 4},    // player 1's cursor
             Case{kPlayer0Takes, 0, 2, 7},  // one-player screen: the third cue whatever the side
             Case{kPlayer0Takes, 1, 2, 7},
             Case{kTwoPlayers, 1, 5, 5},    // decide
             Case{kTwoPlayers, 0, 23, 27},  // the random voice
             Case{kPlayer0Takes, 0, 0, 0},  // cue 0 keeps its variant on one-player screens
             Case{kTwoPlayers, 0, 24, -1},  // id past the table
             Case{kTwoPlayers, 0, -1, -1},
             Case{kTwoPlayers, 1, 23, -1},  // index past the table
             Case{kTwoPlayers, -1, 0, -1},
             Case{kTwoPlayers, std::numeric_limits<int32_t>::max(), 20, -1},
         })
        EXPECT_EQ(MovieWindowSoundManager::CueFor(c.flags, c.variant, c.id), c.cue)
            << "flags " << c.flags << " variant " << c.variant << " id " << c.id;
}

// A player whose effects always start, as a loaded one's do.
class StartingSoundPlayer : public Game::Menu::SoundPlayer {
protected:
    bool StartSe(int32_t) override { return true; }
};

TEST(WindowSounds, ANotLocalSidesCursorIsSilentAndRequestsStillCount) {
    StartingSoundPlayer player;
    MovieWindowSoundManager sounds(&player, kTwoPlayers | kPlayer0NotLocal);
    sounds.Acquire();
    // Cue 1 is what id 2 gives for player 0, the side marked not local, and cue 4 is player 1's.
    // Only the first is held back.
    EXPECT_FALSE(sounds.PlaySe(1));
    EXPECT_TRUE(sounds.PlaySe(4));
    EXPECT_TRUE(sounds.RequestSound(0, kSoundSelectorMove));  // requested, played silently
    // Silence and refusal differ: a silenced side's request still answers true, while an id past
    // the table answers false.
    EXPECT_FALSE(sounds.RequestSound(0, 24));
    // The use is the manager's own: given back once.
    sounds.Acquire();
    // Two Acquire calls leave one use on the player, and the second Release below must not take
    // the count under zero.
    EXPECT_EQ(player.GetUses(), 1);
    sounds.Release();
    sounds.Release();
    EXPECT_EQ(player.GetUses(), 0);
}

// A null player must not hold up loading: the manager reports ready, direct plays answer false,
// and a valid request still counts as made. StartBgm and Release only have to get through without
// a player.
TEST(WindowSounds, WithoutASoundPlayerTheScreenIsReadyAndSilent) {
    MovieWindowSoundManager sounds(nullptr, kTwoPlayers);
    sounds.Acquire();
    EXPECT_TRUE(sounds.IsReady());
    EXPECT_FALSE(sounds.PlaySe(4));
    EXPECT_FALSE(sounds.PlayVoice());
    EXPECT_TRUE(sounds.RequestSound(1, kSoundDecide));
    sounds.StartBgm();
    sounds.Release();
}

TEST(WindowSounds, AMovieRequestNeedsTwoNumbersAnIntCanHold) {
    Game::Menu::SoundPlayer player;
    MovieWindowSoundManager sounds(&player, kTwoPlayers);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto answer = [&](double id, double variant) {
        return sounds
            .AnswerSoundRequest(
                GFx::ValueArray{GFx::Value::Number(id), GFx::Value::Number(variant)})
            .GetString();
    };
    EXPECT_EQ(answer(2, 1), "request sound external interface.");
    // Fractions are accepted; only numbers outside the int range, or no numbers at all, are
    // errors.
    EXPECT_EQ(answer(2.9, 1.5), "request sound external interface.");
    // 4294967298 is 2^32 + 2, so a conversion that wrapped to 32 bits would turn it into the valid
    // id 2. -3e9 lies below the smallest int32_t, -2147483648.
    for (double bad : {nan, inf, -inf, 4294967298.0, -3e9}) {
        EXPECT_EQ(answer(bad, 0), "error request sound.") << bad;
        EXPECT_EQ(answer(2, bad), "error request sound.") << bad;
    }
    EXPECT_EQ(sounds.AnswerSoundRequest(GFx::ValueArray{GFx::Value::Number(2)}).GetString(),
              "error request sound.");
    // The text "2" is not converted to a number, so the types of the arguments count as well as
    // their values.
    EXPECT_EQ(sounds.AnswerSoundRequest(GFx::ValueArray{GFx::Value("2"), GFx::Value::Number(0)})
                  .GetString(),
              "error request sound.");
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect
