// The super-move window: variants by balance version, their texts, input, decisions and the
// commands of the control, a remote side's unseen window and its stand-in, the random draw.
#include "data/menu/select/movie_uc_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/menu/select/chara_select_window_test_support.h"
#include "data/tables/fighter_table.h"
#include "engine/em_random.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {
namespace {

// Neither side is marked remote, so both count as local until a test adds a remote flag.
constexpr uint32_t kTwoPlayers = kPlayer0Takes | kPlayer1Takes | kSuperMoveWindow;
constexpr int32_t kZeb = 0;

// Tests of the real window build it with Make, drive it with Frame or Command, then compare the
// player record, the calls logged for the movie and the sound cues.
class SuperMoveTest : public Testing::WindowTest {
protected:
    // Opens the side's window on the fighter with the stored balance version and super move;
    // false when it skipped itself.
    bool Make(uint32_t flags, const char* code, uint8_t regulation, uint8_t superMove,
              int32_t side = 0) {
        // The flags and the record have to be in place before Open, which reads the code, version
        // and stored variant from them.
        Flags(flags);
        PlayerSelection& record = info_.player[side];
        SetCode(record.fighterCode, code);
        record.regulation = regulation;
        record.superMove = superMove;
        // A new window on every call gives each case of a loop an empty call log. A remote side
        // gets controller -1 instead of a pad of its own.
        window_ = std::make_unique<MovieUCWindow>(Files(), nullptr, side,
                                                  IsRemote(flags, side) ? -1 : side);
        // The window is kept even when Open returns false, so the random draw test can still
        // examine its state and calls.
        if (!window_->Open(&context_)) return false;
        window_->Start();
        window_->ProcessInput();
        // Start only begins the fade; this callback from the movie brings the window to
        // kWindowInput, where it takes pads.
        Fire(window_->GetMovie(), "UC_SELECT", GFx::ValueArray{GFx::Value::Number(1)});
        // Drops the cues of opening, leaving those a test causes itself.
        sound_.cues.clear();
        return true;
    }
    void Frame(uint32_t trigger, uint32_t repeat = 0) {
        Pad(0, trigger, repeat);
        window_->ProcessInput();
        // Releases the pads, so a press lasts for one frame only.
        NoPads();
    }
    void Command(int32_t id, GFx::ValueArray args) { window_->SendCommand(id, args); }
    static GFx::ValueArray Args(double a) { return GFx::ValueArray{GFx::Value::Number(a)}; }
    static GFx::ValueArray Args(double a, double b) {
        return GFx::ValueArray{GFx::Value::Number(a), GFx::Value::Number(b)};
    }
    // The cue depends on the flags and the side, so expected sounds are looked up with the current
    // flags, not written as fixed numbers.
    int32_t Cue(int32_t id, int32_t side = 0) const {
        return MovieWindowSoundManager::CueFor(info_.flags, side, id);
    }
    const GFx::MovieHandle& Movie() const { return window_->GetMovie(); }

    std::unique_ptr<MovieUCWindow> window_;
};

TEST(SuperMoveTexts, EachFighterHasTwoTextsOfItsOwnAndTheThirdIsShared) {
    struct Case {
        int32_t fighter;
        int32_t variant;
        const char* id;
    };
    // Fighters 35 and 38 are the ends of the range with the older prefix, with 34 and 39 just
    // outside it. 43 is the last of the roster and 44 the first past it. For fighter 39 the number
    // 0 is a real text, printed as 0000.
    for (const Case& c : {Case{0, 0, "ID_CMD_ZEB_0018"}, Case{0, 1, "ID_CMD_ZEB_0020"},
                          Case{20, 1, "ID_CMD_WOJ_0036"}, Case{34, 0, "ID_CMD_MAV_0022"},
                          Case{35, 0, "ID_TU3_CMD_LUF_0034"}, Case{38, 1, "ID_TU3_CMD_NOZ_0038"},
                          Case{39, 0, "ID_CMD_ZIK_0000"}, Case{43, 1, "ID_CMD_HOV_0001"},
                          Case{0, 2, "ID_CMD_CMN_UCD"}, Case{39, 2, "ID_CMD_CMN_UCD"},
                          Case{-1, 0, ""}, Case{44, 1, ""}, Case{0, 3, ""}, Case{0, -1, ""}})
        EXPECT_EQ(GetSuperMoveTextId(c.fighter, c.variant), c.id)
            << "fighter " << c.fighter << " variant " << c.variant;
}

TEST_F(SuperMoveTest, TheBalanceVersionGivesTheVariantsAndAStoredOnePastThemOpensOnTheFirst) {
    struct Case {
        uint8_t regulation;
        uint8_t stored;
        int32_t variants;
        int32_t cursor;
    };
    // Version 4 has two variants, so a stored 2 falls back to 0 while a stored 1 stays. Versions 5
    // and 14 are not listed in the switch and get three, which keeps a stored 2.
    for (const Case& c : {Case{13, 0, 1, 0}, Case{14, 2, 3, 2}, Case{4, 2, 2, 0}, Case{4, 1, 2, 1},
                          Case{16, 1, 2, 1}, Case{7, 1, 1, 0}, Case{5, 2, 3, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.regulation));
        ASSERT_TRUE(Make(kTwoPlayers, "ZEB", c.regulation, c.stored));
        EXPECT_EQ(window_->GetVariantCount(), c.variants);
        EXPECT_EQ(LastCall(Movie(), "this.wnd.Initialize"), std::to_string(c.variants));
        std::vector<std::string> texts;
        for (int32_t v = 0; v < c.variants; ++v)
            texts.push_back(std::to_string(v) + ",\"" + GetSuperMoveTextId(kZeb, v) + "\"");
        // Comparing the whole list also shows that no text is sent for a variant the version
        // lacks.
        EXPECT_EQ(Calls(Movie(), "this.wnd.SetText"), texts);
        // The record itself must be corrected, not just the cursor shown, since deciding stores
        // the record's value.
        EXPECT_EQ(info_.player[0].superMove, c.cursor);
        EXPECT_EQ(LastCall(Movie(), "this.wnd.SetCsr"), std::to_string(c.cursor));
        EXPECT_EQ(LastCall(Movie(), "this.wnd.SetCharaId"), "0");
    }
}

TEST_F(SuperMoveTest, TheCursorWrapsAndDecidingRemembersOnlyTheSuperMoveOfTheFighter) {
    Game::CharaCustomData& zeb = info_.player[0].custom[kZeb];
    // Nine different values, 20 to 28, so a write to the wrong byte shows up. Byte 6 starts at 26
    // and must end as 1, the variant decided on.
    for (int b = 0; b < 9; ++b) zeb.bytes[b] = static_cast<int8_t>(b + 20);
    const Game::CharaCustomData before = zeb;
    ASSERT_TRUE(Make(kTwoPlayers, "ZEB", 14, 0));
    Frame(0, Pad::Up);  // from the first to the last
    EXPECT_EQ(info_.player[0].superMove, 2);
    Frame(0, Pad::Down);  // and round to the first
    EXPECT_EQ(info_.player[0].superMove, 0);
    Frame(0, Pad::Down);
    // The leading 0 comes from Open; the three steps add 2, 0 and 1.
    EXPECT_EQ(Calls(Movie(), "this.wnd.SetCsr"), (std::vector<std::string>{"0", "2", "0", "1"}));
    Frame(Pad::A);
    EXPECT_EQ(window_->GetState(), kWindowDecided);
    EXPECT_EQ(Calls(Movie(), "this.wnd.DecideUc").size(), 1u);
    for (int b = 0; b < 9; ++b)
        EXPECT_EQ(zeb.bytes[b], b == 6 ? 1 : before.bytes[b]) << "byte " << b;
    const int32_t move = Cue(kSoundWindowMove);
    // Three moves and one decision: the cursor call made by Open is silent.
    EXPECT_EQ(sound_.cues, (std::vector<int32_t>{move, move, move, Cue(kSoundDecide)}));
    // A code that names no fighter has only the shared text and remembers nothing.
    ASSERT_TRUE(Make(kTwoPlayers, "XYZ", 14, 0));
    EXPECT_EQ(Calls(Movie(), "this.wnd.SetText"),
              (std::vector<std::string>{"2,\"ID_CMD_CMN_UCD\""}));
    Frame(Pad::A);
    EXPECT_EQ(window_->GetState(), kWindowDecided);
    // This decision was for variant 0, so a write into the first fighter's entry would have turned
    // the 1 into 0.
    EXPECT_EQ(zeb.bytes[6], 1);
}

TEST_F(SuperMoveTest, CancelBacksOutOnlyWithTheFlagAndAPresetSideAsksToLeave) {
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t state;
        size_t cancelCalls;
        std::vector<int32_t> sounds;
    };
    // The last two cases differ only in the preset flag, which replaces the movie call and the
    // sound with a state that asks the player.
    const Case cases[] = {
        {"without the back-out flag", kTwoPlayers, kWindowInput, 0, {}},
        {"with it", kTwoPlayers | kMayBackOut, kWindowCancelled, 1, {kSoundWindowCancel}},
        {"a preset fighter", kTwoPlayers | kMayBackOut | kPlayer0Preset, kWindowAsksLeave, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Make(c.flags, "ZEB", 4, 0));
        Frame(Pad::B);
        EXPECT_EQ(window_->GetState(), c.state);
        EXPECT_EQ(Calls(Movie(), "this.wnd.CancelUc").size(), c.cancelCalls);
        std::vector<int32_t> cues;
        for (int32_t id : c.sounds) cues.push_back(Cue(id));
        EXPECT_EQ(sound_.cues, cues);
    }
    // The leave dialog answered no: the preset side chooses again.
    Command(kCommandSelectAgain, Args(0));
    EXPECT_EQ(window_->GetState(), kWindowInput);
}

TEST_F(SuperMoveTest, TimeUpDecidesALocalSideAndTellsTheListenersARemoteSideIgnoresIt) {
    Testing::TimeUpListener listener;
    listeners_.push_back(&listener);
    struct Case {
        uint32_t flags;
        int32_t side;
        int32_t state;
        std::vector<int32_t> heard;
    };
    // The same side and fighter run twice, so the remote flag alone decides whether the window
    // reacts. The 1 heard is the argument given to OnTimeUp.
    for (const Case& c : {Case{kTwoPlayers, 1, kWindowDecided, {1}},
                          Case{kTwoPlayers | kPlayer1Remote, 1, kWindowInput, {}}}) {
        SCOPED_TRACE(c.flags);
        listener.heard.clear();
        ASSERT_TRUE(Make(c.flags, "VAQ", 4, 1, c.side));
        Command(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
        EXPECT_EQ(window_->GetState(), c.state);
        EXPECT_EQ(listener.heard, c.heard);
        // Once decided a second time up changes nothing.
        Command(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
        EXPECT_EQ(listener.heard, c.heard);
    }
}

TEST_F(SuperMoveTest, ARemoteSidesWindowIsUnseenAndTakesOnlyItsOwnPlayersVariants) {
    // Version 4 offers variants 0 and 1, which makes 2 the first value to be refused below.
    ASSERT_TRUE(Make(kTwoPlayers | kPlayer1Remote, "VAQ", 4, 0, 1));
    EXPECT_EQ(LastCall(Movie(), "this.wnd.SetPosition"), "1000,1000");
    GFx::Value visible;
    ASSERT_TRUE(Movie().GetVariable("this._visible", &visible));
    EXPECT_EQ(visible.GetType(), GFx::Value::kBoolean);
    EXPECT_FALSE(visible.GetBool());
    // Pads do nothing here; the other side's choices come as commands.
    Pad(1, Pad::A, Pad::Down);
    window_->ProcessInput();
    NoPads();
    EXPECT_EQ(info_.player[1].superMove, 0);
    struct Case {
        GFx::ValueArray args;
        int32_t superMove;
    };
    const double nan = std::nan("");
    // The cases run in order on one window: the first sets 1, the refused ones must leave it
    // there, and the last returns it to 0. A refusal that wrote anything, even 0, would therefore
    // show. Args(1) names the player but gives no variant.
    for (const Case& c :
         {Case{Args(1, 1), 1}, Case{Args(0, 0), 1} /* the other side's */, Case{Args(2, 0), 1},
          Case{Args(-1, 0), 1}, Case{Args(1, 2), 1}, Case{Args(1, -1), 1}, Case{Args(1, nan), 1},
          Case{Args(1), 1}, Case{Args(1, 0), 0}}) {
        Command(kCommandRemoteSuperMove, c.args);
        EXPECT_EQ(info_.player[1].superMove, c.superMove);
    }
    EXPECT_TRUE(sound_.cues.empty()) << "a remote side's cursor is silent";
    Command(kCommandRemoteSuperMoveDecide, Args(0));
    EXPECT_EQ(window_->GetState(), kWindowInput) << "the other side's decision";
    // Both fighters decided: the window is shown (off screen) and replays its opening.
    Command(kCommandShowSuperMove, Args(0));
    EXPECT_EQ(LastCall(Movie(), "this.wnd.SetVisible"), "true");
    EXPECT_EQ(LastCall(Movie(), "this.gotoAndPlay"), "\"framein\"");
    // The same command as before with this side's number, so the player argument alone makes the
    // difference.
    Command(kCommandRemoteSuperMoveDecide, Args(1));
    EXPECT_EQ(window_->GetState(), kWindowDecided);
}

TEST_F(SuperMoveTest, ARandomFighterDrawsOnceBelowItsVersionsVariantsWithoutAWindow) {
    struct Case {
        uint8_t regulation;
        uint32_t seed;
    };
    for (const Case& c : {Case{13, 7}, Case{4, 12345}, Case{14, 99}, Case{14, 4000000000u}}) {
        SCOPED_TRACE(static_cast<int>(c.regulation));
        Eva::EmRandom& shared = Eva::EmRandom::GetInstance();
        shared.SetSeed(c.seed);
        // A second generator with the same seed predicts the draw without touching the shared one.
        Eva::EmRandom expected(c.seed);
        const int32_t variant = expected.NextBelow(GetSuperMoveCount(c.regulation));
        // Bit 0 marks side 0, the side Make uses by default.
        context_.randomBits = 1;
        EXPECT_FALSE(Make(kTwoPlayers, "ZEB", c.regulation, 2));
        EXPECT_EQ(window_->GetState(), kWindowDone);
        EXPECT_EQ(info_.player[0].superMove, variant);
        EXPECT_LT(info_.player[0].superMove, GetSuperMoveCount(c.regulation));
        // Equal seeds afterwards mean the shared generator has advanced exactly as far as the one
        // that drew once.
        EXPECT_EQ(shared.GetSeed(), expected.GetSeed()) << "one draw";
        EXPECT_TRUE(Calls(Movie(), "this.wnd.SetText").empty());
        // Starting a finished window must not begin a fade.
        window_->Start();
        EXPECT_EQ(window_->GetState(), kWindowDone);
    }
}

TEST_F(SuperMoveTest, TheStandInOfARemoteSideWaitsForThatSidesDecision) {
    Flags(kTwoPlayers | kPlayer1Remote);
    MovieUCDummyWindow dummy(1);
    EXPECT_FALSE(dummy.Open(nullptr));
    ASSERT_TRUE(dummy.Open(&context_));
    EXPECT_EQ(dummy.GetState(), kWindowWaiting);
    EXPECT_TRUE(dummy.Start());
    // The other player, numbers outside the two sides and an empty list must all leave it waiting.
    for (const GFx::ValueArray& other : {Args(0), Args(2), Args(-1), GFx::ValueArray{}}) {
        dummy.SendCommand(kCommandRemoteSuperMoveDecide, other);
        EXPECT_EQ(dummy.GetState(), kWindowWaiting);
    }
    dummy.SendCommand(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
    EXPECT_EQ(dummy.GetState(), kWindowWaiting);
    dummy.SendCommand(kCommandRemoteSuperMoveDecide, Args(1));
    EXPECT_EQ(dummy.GetState(), kWindowDecided);
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect::DLC4
