// The announcement sub-unit: decoding the referee's messages, the queue played one request at
// a time for the length of each action, clearing, pauses, banners and the version text.
#include "battle/hud/announce/announce_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/base/hud_user_text_test_support.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "ui/gfx_manager.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_node.h"
#include "ui/user_resource.h"

namespace Prelk::Game::Battle::Hud::Announce {
namespace {

// Builds an announce message as the referee would send it. Words that are not given stay 0 in the
// buffer, and n tells the message how many were given. The list must not be longer than
// kHudWordCount, since the loop does not check.
AnnounceMessage Referee(int32_t kind, std::initializer_list<int32_t> words = {}) {
    int32_t w[kHudWordCount] = {};
    int32_t n = 0;
    for (int32_t x : words) w[n++] = x;
    return AnnounceMessage(kind, w, n);
}

// Each row is a referee kind with its argument, then the type and request fields expected from it.
// All rows are decoded with round number 4 and version mode 3, so a 4 may show up only in the
// plain round call, and the banner kind is 2 for every request.
TEST(AnnounceDecodeTest, RefereeKindsBecomeRequests) {
    struct Case {
        int32_t kind;
        int32_t argument;
        int32_t type;
        int32_t request;
        int32_t round;
        int32_t player;
    } cases[] = {
        {0, 0, kTypeRequest, kRound, 4, 0},  // the round being set up
        {0, 1, kTypeRequest, kFinalRound, 0, 0},
        {0, 2, kTypeRequest, kExtraRound, 0, 0},
        {1, 0, kTypeClear, 0, 0, 0},  // the referee's "ready": every announcement ends
        {3, 0, kTypeRequest, kFight, 0, 0},
        {8, 1, kTypeRequest, kPerfect, 0, 0},  // the winner is not a player of the call
        {9, 1, kTypeRequest, kWin, 0, 1},
        {10, 0, kTypeRequest, kLose, 0, 0},
        {11, 1, kTypeRequest, kWins, 0, 1},
        {14, -2, kTypeRequest, kReadyGo, 0, 0},
        {15, 0, kTypeRequest, 15, 0, 0},  // dropped by the view
    };
    for (const Case& c : cases) {
        const AnnounceFields f = DecodeAnnounce(Referee(c.kind, {c.argument}), 4, 3);
        EXPECT_EQ(f.type, c.type) << c.kind << "/" << c.argument;
        // The request behind a clear is not used by the unit, so its fields are not compared.
        if (c.type != kTypeRequest) continue;
        EXPECT_EQ(f.request.kind, c.request) << c.kind << "/" << c.argument;
        EXPECT_EQ(f.request.round, c.round) << c.kind << "/" << c.argument;
        EXPECT_EQ(f.request.player, c.player) << c.kind << "/" << c.argument;
        EXPECT_EQ(f.request.bannerKind, 2) << c.kind;
    }
}

TEST(AnnounceDecodeTest, BannerKindAndVersionTextByVersionMode) {
    // Modes 0..16: banner kind, and whether the version text is made.
    const int32_t banner[17] = {0, 0, 1, 2, 2, 3, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3};
    for (int32_t mode = 0; mode <= 16; ++mode) {
        EXPECT_EQ(BannerKindOf(mode), banner[mode]) << mode;
        // The rule is spelt out again instead of being taken from the unit's code, so a change to
        // the list of odd modes there makes this test fail.
        const bool text = mode > 2 && mode != 7 && mode != 9 && mode != 11 && mode != 13 &&
                          mode != 15;
        EXPECT_EQ(ShowsVersionText(mode), text) << mode;
    }
}

// Every announcement of its own length (in frames), so that the queue's timing shows.
std::string ShortAnnouncements() {
    // The names must match the nodes the announcement view looks for. The queue test below counts
    // on fight lasting 3 frames, ko 2 and draw 4, so changing a length here changes its expected
    // sequence.
    const std::pair<const char*, int32_t> calls[] = {
        {"round_action", 5}, {"final_round", 2}, {"extra_round", 2}, {"fight", 3},
        {"ko", 2},           {"double_ko", 2},   {"time", 2},        {"draw", 4},
        {"perfect", 2},      {"win", 2},         {"lose", 2},        {"success", 2},
        {"clear", 2},        {"ready_go", 3}};
    std::string text;
    for (const auto& [name, length] : calls) {
        const std::string n = name, l = std::to_string(length);
        // Each entry becomes an action, a colour track of the same length and a node of the same
        // name that plays it.
        text += "action " + n + " length=" + l + " rect=-8,-8,8,8\ntrack colour end=" + l +
                "\nkey 0 step 1 1 1 1\nnode " + n + " action=" + n + "\n";
    }
    // The round number's digit sits 10 pixels right per frame.
    text += "action digit length=10 rect=-4,-4,4,4 paused\ntrack position\n";
    // Key d puts the digit at x = 10 * d, so a test can read the shown digit back from the
    // position: digit 2 sits at x = 20.
    for (int32_t d = 0; d < 10; ++d) text += "key " + std::to_string(d) + " step " +
                                             std::to_string(10 * d) + " 0\n";
    text += "node round_number\nnode round_digit parent=round_number action=digit\n";
    return text;
}

// Runs the unit on the sample sprite packages of the base fixture, with the announcement package
// replaced by the short one above.
class AnnounceUnitTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        Testing::HudSpriteTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so this
        // override has to check for it before it uses what the base should have prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        packages_.factories[kPackageAnnounce] = std::make_shared<Sprite::Factory>(
            std::make_shared<Testing::MemorySpriteResource>(Compile(ShortAnnouncements())),
            std::make_shared<Testing::MemoryTextureResource>(textureList_));
    }
    void TearDown() override {
        // The source a test sets may lead to an object local to that test, so it is dropped before
        // the rest is taken down.
        SetUserResourceSource(nullptr);
        Testing::HudSpriteTest::TearDown();
    }
    // Gives a unit with its resources bound and its view started. The version mode travels through
    // the set-up's rule regulation, the way the unit gets it in a battle. Set a user resource
    // source before calling this if the version text matters, because the text is made while
    // binding.
    std::unique_ptr<Unit> Started(int32_t versionMode = 0) {
        BattleSetup setup;
        setup.Block.Rule.RuleRegulation = versionMode;
        std::unique_ptr<Unit> unit(Unit::Create());
        unit->BindResources(setup);
        EXPECT_NE(unit->GetAnnounceView(), nullptr);
        // EXPECT_NE does not end the test, so the view is checked again before it is used.
        if (unit->GetAnnounceView() != nullptr) {
            EXPECT_TRUE(unit->GetAnnounceView()->StartView());
        }
        return unit;
    }
    // The control playing after each of n updates.
    static std::vector<const IControl*> Play(Unit& unit, int32_t n) {
        // One entry per update, taken after the update; a null entry means that nothing was
        // playing.
        std::vector<const IControl*> out;
        for (int32_t i = 0; i < n; ++i) {
            unit.GetAnnounceView()->UpdateView();
            out.push_back(unit.GetAnnounceView()->GetCurrent());
        }
        return out;
    }
};

// Three messages arrive before the first update, so one request plays while the others wait in the
// queue.
TEST_F(AnnounceUnitTest, RequestsOfOneFramePlayInTurnAndTheUnitWaitsForThem) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetAnnounceView();
    EXPECT_TRUE(unit->IsFinished());
    // Kinds 3, 4 and 7 are fight, ko and draw; the decoder passes them on unchanged.
    unit->Receive(Referee(3));
    unit->Receive(Referee(4));
    unit->Receive(Referee(7));
    // Waiting requests count: a flow that waits for the finish call cannot pass it by.
    EXPECT_FALSE(unit->IsFinished());
    const IControl* fight = view->GetControl(kFight);
    const IControl* ko = view->GetControl(kKo);
    const IControl* draw = view->GetControl(kDraw);
    // Each plays its action's frames (3, 2, 4) after the frame it starts on; the next starts
    // on the update that finds it ended.
    const std::vector<const IControl*> expected = {fight, fight, fight, fight, ko,   ko,
                                                   ko,    draw,  draw,  draw,  draw, draw,
                                                   nullptr};
    // Every request takes its length plus the starting frame: 4 for fight, 3 for ko and 5 for draw
    // make 12 updates, and the 13th finds nothing left.
    EXPECT_EQ(Play(*unit, 13), expected);
    EXPECT_TRUE(unit->IsFinished());
}

TEST_F(AnnounceUnitTest, RoundSetupAndReadyClearWhatPlaysAndWaits) {
    const FlowMessage roundSetup(kFlowRoundSetup);
    const AnnounceMessage ready = Referee(1);
    // The same scene is run once for each of the two messages that clear. The pointers refer to
    // the two locals above, which outlive the loop.
    for (const Message* clear : {static_cast<const Message*>(&roundSetup),
                                 static_cast<const Message*>(&ready)}) {
        // Version mode 3 gives banner kind 2, so the round call brings up a banner that the clear
        // must remove too.
        std::unique_ptr<Unit> unit = Started(3);
        auto* view = unit->GetAnnounceView();
        unit->Receive(Referee(0, {0}));  // round call with its banner
        unit->Receive(Referee(3));
        // One update starts the round call and leaves the fight request waiting, so the clear
        // meets both a playing and a queued announcement.
        Play(*unit, 1);
        ASSERT_TRUE(view->IsPlaying());
        ASSERT_TRUE(view->GetBanner()->IsStarted());
        // Finished is expected straight after the message, with no update in between.
        unit->Receive(*clear);
        EXPECT_TRUE(unit->IsFinished());
        EXPECT_FALSE(view->GetBanner()->IsStarted());
        EXPECT_FALSE(view->GetDrawList()->Contains(view->GetBanner()->GetNode(kBannerRd).get()));
        // Nothing left to play after the clear.
        EXPECT_EQ(Play(*unit, 2), (std::vector<const IControl*>{nullptr, nullptr}));
    }
}

// The first part checks which banner nodes each version mode and call bring up, the second that a
// banner comes once until the next round set-up.
TEST_F(AnnounceUnitTest, BannersByKindOncePerRoundCall) {
    struct Case {
        int32_t versionMode;
        int32_t refereeKind;
        std::vector<int32_t> shown;
    } cases[] = {
        {0, 0, {kBannerPlain}},
        {2, 0, {kBannerRd}},
        {3, 0, {kBannerRd, kBannerRdr}},
        {5, 0, {kBannerVrim}},
        {3, 14, {kBannerRdShort, kBannerRdrShort}},
        {0, 14, {kBannerPlainShort}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Unit> unit = Started(c.versionMode);
        auto* view = unit->GetAnnounceView();
        unit->Receive(Referee(c.refereeKind, {0}));
        Play(*unit, 1);
        // All nodes are looked at, not just the expected ones, so a banner too many fails as well.
        for (int32_t node = 0; node < kBannerNodeCount; ++node) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), node) != c.shown.end();
            EXPECT_EQ(view->GetDrawList()->Contains(view->GetBanner()->GetNode(node).get()),
                      expected)
                << c.versionMode << "/" << c.refereeKind << " node " << node;
        }
    }
    // A second round call before the round set-up shows no second banner; after it, one again.
    std::unique_ptr<Unit> unit = Started(2);
    auto* view = unit->GetAnnounceView();
    const Eva::EmSpriteNode* rd = view->GetBanner()->GetNode(kBannerRd).get();
    unit->Receive(Referee(0, {0}));
    Play(*unit, 100);  // the sample banner has played and left the list
    EXPECT_FALSE(view->GetDrawList()->Contains(rd));
    // Argument 1 asks for the final round. The announcement itself must still play; only its
    // banner is held back.
    unit->Receive(Referee(0, {1}));
    Play(*unit, 1);
    EXPECT_EQ(view->GetCurrent(), view->GetControl(kFinalRound));
    EXPECT_FALSE(view->GetDrawList()->Contains(rd));
    // This message clears the view and also allows the next banner, which the extra round below
    // then shows.
    unit->Receive(FlowMessage(kFlowRoundSetup));
    unit->Receive(Referee(0, {2}));
    Play(*unit, 1);
    EXPECT_EQ(view->GetCurrent(), view->GetControl(kExtraRound));
    EXPECT_TRUE(view->GetDrawList()->Contains(rd));
}

TEST_F(AnnounceUnitTest, RoundNumberShowsAsTheDigitsFrame) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetAnnounceView();
    // Queued on the view directly, because a round call sent as a message would take its number
    // from the battle system's round record.
    view->Enqueue(Request{kRound, 2, 0, 0});
    Play(*unit, 1);
    const auto* round = static_cast<const Round*>(view->GetControl(kRound));
    // Fatal, since the lines below read the nodes of this control.
    ASSERT_EQ(view->GetCurrent(), round);
    ASSERT_TRUE(view->GetDrawList()->Contains(round->GetNumberNode().get()));
    // Child 0 is round_digit, which the sample source hangs under round_number.
    const Eva::EmSpriteActionPlayer* digit = round->GetNumberNode()->GetChild(0)->GetPlayer();
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->GetPositionX(), 20.0f);  // frame 2
}

TEST_F(AnnounceUnitTest, WinsTitleOfTheNamedPlayerAndUnknownRequestsDropped) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetAnnounceView();
    // For kind 11 the argument names the player, here player 1.
    unit->Receive(Referee(11, {1}));
    Play(*unit, 1);
    // Each player has a wins control of its own, so the check also tells that the title of player
    // 0 was left alone.
    EXPECT_EQ(view->GetCurrent(), view->GetControl(kWins, 1));
    EXPECT_FALSE(static_cast<const Control*>(view->GetControl(kWins, 0))->IsStarted());
    // Ends the title that is still playing, so that its remaining frames do not shift the sequence
    // checked below.
    view->Clear();
    // A player other than 0 or 1 and kinds past 14 play nothing and hold nothing up.
    for (const AnnounceMessage& m : {Referee(11, {2}), Referee(11, {-1}), Referee(15), Referee(-1)})
        unit->Receive(m);
    unit->Receive(Referee(3));
    // Each dropped request uses up one update with nothing playing, so after four of them the
    // fight request starts on the fifth.
    EXPECT_EQ(Play(*unit, 5),
              (std::vector<const IControl*>{nullptr, nullptr, nullptr, nullptr,
                                            view->GetControl(kFight)}));
}

// Twenty requests are queued without an update. The sixteen fights push out the four older ko
// requests, so a fight plays first; a queue that kept the oldest would start with ko.
TEST_F(AnnounceUnitTest, QueueKeepsTheNewestSixteen) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetAnnounceView();
    for (int32_t i = 0; i < 4; ++i) unit->Receive(Referee(4));
    for (int32_t i = 0; i < 16; ++i) unit->Receive(Referee(3));
    Play(*unit, 1);
    EXPECT_EQ(view->GetCurrent(), view->GetControl(kFight));
}

TEST_F(AnnounceUnitTest, PausesOfKinds1_3_4HideTheAnnouncementsUntilTheResume) {
    std::unique_ptr<Unit> unit = Started();
    const DisplayMasks& masks = unit->GetAnnounceView()->GetDisplayMasks();
    // Pauses of these kinds must leave the announcements visible.
    for (int32_t kind : {0, 2, 5}) {
        unit->Receive(SystemMessage(kSystemPause, kind, 0));
        EXPECT_EQ(masks.masks[kMaskFlow], 0xFFFFFFFFu) << kind;
    }
    for (int32_t kind : {1, 3, 4}) {
        unit->Receive(SystemMessage(kSystemPause, kind, 0));
        EXPECT_EQ(masks.masks[kMaskFlow], 0u) << kind;
        // The resume inside the loop brings the mask back, so each kind is tested from the visible
        // state and not from what the last one left.
        unit->Receive(SystemMessage(kSystemResume));
        EXPECT_EQ(masks.masks[kMaskFlow], 0xFFFFFFFFu) << kind;
    }
    // The display message's own bit only.
    unit->Receive(DisplayMessage(static_cast<int32_t>(kDisplayNotice), 0, 2));
    EXPECT_EQ(masks.masks[2], 0xFFFFFFFFu);
    unit->Receive(DisplayMessage(static_cast<int32_t>(kDisplayAnnounce), 0, 2));
    EXPECT_EQ(masks.masks[2], 0u);
}

// The text's style is shared state of the user resource, so the test sets a style of its own first
// and then sees what binding a unit does to it.
TEST_F(AnnounceUnitTest, VersionTextOnlyForItsModesInTheBannersStyle) {
    // An empty folder of its own: the user-text movie is missing, so no text is typeset.
    Prelk::Testing::TempDir folder;
    Prelk::Testing::ScopedWorkingFolder working(folder.Path());
    Eva::EmSetBaseFolder(nullptr);
    Eva::EmAssetSignList::SetForTesting({});
    Eva::EmFileLoader::Initialize(nullptr);
    GFx::Manager::GetInstance()->Initialize(nullptr);
    {
        UserResource users;
        // The lambda given to SetUserResourceSource captures nothing, so it can reach the resource
        // only through a static. It is assigned on a line of its own because a static's
        // initialiser runs once only.
        static UserResource* source = nullptr;
        source = &users;
        SetUserResourceSource([] { return source; });
        // A marker style: its colour tells whether the unit has changed the style.
        const UserTextStyle custom{30, 1.0f, 1.0f, 10, 1.0f, 0x12345678u};
        auto setCustom = [&] {
            users.SetUserTextStyle(custom.size, custom.spacing, custom.leading, custom.width,
                                   custom.outline, custom.color);
        };
        // Mode 9 makes no text and leaves the style alone; nothing to wait for.
        setCustom();
        // Nine is one of the odd modes above 5, so MakeView skips the whole text step, style
        // included.
        std::unique_ptr<Unit> none = Started(9);
        EXPECT_EQ(users.GetTextRenderer()->GetStyle().color, custom.color);
        EXPECT_EQ(none->GetVersionText(), nullptr);
        EXPECT_TRUE(none->IsReady());
        // Mode 3 typesets the text (here without the movie: no text) and puts the default
        // style back afterwards.
        setCustom();
        // Mode 3 sets the banners' style, asks for the text and resets the style, all within
        // binding, so the result can be read at once.
        std::unique_ptr<Unit> three = Started(3);
        const UserTextStyle& after = users.GetTextRenderer()->GetStyle();
        const UserTextStyle defaults;
        EXPECT_EQ(after.size, defaults.size);
        EXPECT_EQ(after.leading, defaults.leading);
        EXPECT_EQ(after.outline, defaults.outline);
        EXPECT_EQ(after.color, defaults.color);
        // Without the movie there will never be a typeset text, and the unit must not keep the
        // battle waiting for it.
        EXPECT_TRUE(three->IsReady());
        // Both units let go of their view and text here, while the user resource and the managers
        // they came from still exist.
        three->Terminate();
        none->Terminate();
        // The resource ends with this block, so the source must stop handing it out first.
        SetUserResourceSource(nullptr);
    }
    // The services are shut down in the reverse of the order they were started in, after the user
    // resource has gone.
    GFx::Manager::GetInstance()->Shutdown();
    Eva::EmFileLoader::Shutdown();
    Eva::EmAssetSignList::ResetForTesting();
}

// Follows the version text from typesetting to the drawn quad: the call that makes it, the
// rectangle in the callback's words, and the size and texture coordinates on screen.
TEST_F(AnnounceUnitTest, TheRdrBannersCutTheTypesetVersionTextOutOfTheCanvas) {
    // Has to exist before Started, because the unit asks for its text while binding.
    Testing::ScopedUserTexts texts;
    ASSERT_TRUE(texts.IsReady());
    std::unique_ptr<Unit> unit = Started(3);
    auto* view = unit->GetAnnounceView();
    // The text is typeset once, centred, in the banners' own style.
    ASSERT_NE(unit->GetVersionText(), nullptr);
    EXPECT_STREQ(unit->GetVersionText()->GetText(), kVersionText);
    // The recorded call holds the arguments as text: 4278190080 is the colour 0xFF000000 in
    // decimal. One entry in the list means that the text was made once.
    EXPECT_EQ(texts.AlignedTexts(),
              (std::vector<std::vector<std::string>>{{"0", "\"Ver.2014\"", "20", "2", "5", "45",
                                                      "2", "4278190080", "\"center\""}}));
    const Testing::TypesetRect r = Testing::TestMovieRect(0, 8);
    // Needed before the first Render, which goes through the sprite callbacks to draw the text.
    Sprite::RegisterSpriteCallbacks();
    // The long form with a round call, the short form with "ready, go" in the next round.
    struct Case {
        int32_t refereeKind;
        int32_t node;
    } const cases[] = {{0, kBannerRdr}, {14, kBannerRdrShort}};
    for (const Case& c : cases) {
        // Clears the banner of the case before and allows a new one; without it the second case
        // would show none.
        unit->Receive(FlowMessage(kFlowRoundSetup));
        unit->Receive(Referee(c.refereeKind, {0}));
        Play(*unit, 1);
        const Eva::EmSpriteNode* node = view->GetBanner()->GetNode(c.node).get();
        ASSERT_TRUE(view->GetDrawList()->Contains(node)) << c.refereeKind;
        // The rectangle sits in the user-text callback's words from the flags on.
        const Eva::EmSpriteCallbackParams* params = node->GetPlayer()->GetCallbackParams();
        EXPECT_EQ(params->index, 129) << c.refereeKind;
        // The flags field carries the left edge here, and the words after it carry top, right and
        // bottom in that order.
        EXPECT_EQ(static_cast<int32_t>(params->flags), r.left) << c.refereeKind;
        EXPECT_EQ(params->words[0], r.top) << c.refereeKind;
        EXPECT_EQ(params->words[1], r.right) << c.refereeKind;
        EXPECT_EQ(params->words[2], r.bottom) << c.refereeKind;
        // In the drawn frame the banner's quad at (640, 452) is as large as the text and samples
        // the canvas by its rectangle (a canvas of size one here).
        ClearArena();
        view->Render();
        const std::vector<Eva::Testing::Quad> quads = Quads();
        const Eva::Testing::Quad* found = nullptr;
        // The quad is found by its centre, half-way between corners 0 and 1 across and between
        // corners 0 and 2 down, to within half a pixel.
        for (const Eva::Testing::Quad& q : quads)
            if (std::abs((q[0].x + q[1].x) / 2 - 640.0f) < 0.5f &&
                std::abs((q[0].y + q[2].y) / 2 - 452.0f) < 0.5f)
                found = &q;
        ASSERT_NE(found, nullptr) << c.refereeKind;
        const Eva::Testing::Quad& q = *found;
        EXPECT_NEAR(q[1].x - q[0].x, static_cast<float>(r.right - r.left), 0.01f);
        EXPECT_NEAR(q[2].y - q[0].y, static_cast<float>(r.bottom - r.top), 0.01f);
        // With a canvas of size one the coordinates are not scaled down, so they equal the
        // rectangle's edges in pixels.
        EXPECT_EQ(q[0].u, static_cast<float>(r.left));
        EXPECT_EQ(q[1].u, static_cast<float>(r.right));
        EXPECT_EQ(q[0].v, static_cast<float>(r.top));
        EXPECT_EQ(q[2].v, static_cast<float>(r.bottom));
    }
}

// Takes away one package at a time. The unit must then have no view, accept messages without
// effect and report itself both finished and ready, so that nothing waits for it.
TEST_F(AnnounceUnitTest, MissingPackagesLeaveNoViewAndNothingToWaitFor) {
    for (int32_t missing : {kPackageAnnounce, kPackageAnnounceTu3, kPackageChara + 1}) {
        // Moving the factory out leaves the slot empty; it is put back at the end of the loop, so
        // each pass lacks exactly one package.
        auto kept = std::move(packages_.factories[missing]);
        std::unique_ptr<Unit> unit(Unit::Create());
        unit->BindResources(BattleSetup{});
        EXPECT_EQ(unit->GetView(), nullptr) << missing;
        unit->Receive(Referee(3));
        EXPECT_TRUE(unit->IsFinished()) << missing;
        // MakeView returned before it made a version text, so the handle is still null.
        EXPECT_TRUE(unit->IsReady()) << missing;
        packages_.factories[missing] = std::move(kept);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Announce
