// The recogniser's C++-level behaviour: list slots, the candidate filters, rematching, movement
// input under the behaviour settings, the computer opponent and the training dummy, the small
// queries, charge timing and snapshots.
#include "battle/command/command_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "battle/command/command_test_support.h"

namespace Prelk::Game::Battle::Command {
namespace {

using Testing::Rig;

// These are the bits of the raw word that rig.Frame feeds for one frame. The kBit constants
// further down belong to the recogniser's own side, in what GetHeld returns and ButtonSpec takes,
// so the two sets must not be mixed. The button bits jump from 0x80 to 0x400.
constexpr uint32_t kUp = 0x1;
constexpr uint32_t kDown = 0x2;
constexpr uint32_t kLeft = 0x4;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kLp = 0x10;
constexpr uint32_t kMp = 0x20;
constexpr uint32_t kLk = 0x40;
constexpr uint32_t kMk = 0x80;
constexpr uint32_t kHp = 0x400;
constexpr uint32_t kHk = 0x800;

// The lists and entries that the tests look up by name ("all", "cancel", "fireball", "super") come
// from this text. The path check does not stop the function, so with a missing file the read still
// runs on an empty path.
std::string TestFighter() {
    const std::filesystem::path path = Testing::TestDataPath("fighter.bcm.txt");
    EXPECT_FALSE(path.empty()) << "cannot find testdata (set PRELK_SOURCE_DIR)";
    return Testing::ReadFile(path);
}

// Folds the return value and the result into one number, and does not look at the result when
// nothing matched. Match also records the match in the recogniser's state, so this is no pure
// query: calling it twice on one frame is not the same as calling it once.
int32_t MatchEntry(CommandImpl& command, uint32_t slots = kAllSlots) {
    MatchResult result;
    return command.Match(&result, slots) != 0 ? result.entryIndex : -1;
}

// ---- List slots ----

TEST(CommandListsTest, SlotsFillInOrderAndUnknownIdsActAsNone) {
    Rig rig;
    rig.Bind(TestFighter());
    CommandImpl& c = rig.command;
    const int32_t lists = rig.data.GetListCount();
    // The modulo keeps each id valid however few lists the file has. The parameter is ten times
    // the slot number, so slot 3 can be recognised below by its 30.
    for (int32_t slot = kFirstExtraSlot; slot <= kLastExtraSlot; ++slot)
        EXPECT_EQ(c.AddList(slot % lists, slot * 10), slot);
    // List 0 exists, so the -1 can only mean that no slot is free.
    EXPECT_EQ(c.AddList(0, 0), -1) << "the table is full";
    EXPECT_EQ(c.GetState().slots[3].parameter, 30);
    // Removing slot -1 reports success like a real removal, so the -1 of a failed AddList can be
    // handed back without a check.
    EXPECT_EQ(c.RemoveList(-1), 1);
    EXPECT_EQ(c.RemoveList(3), 1);
    EXPECT_EQ(c.GetState().slots[3].listId, -1);
    // Slot 3 is the one hole in a full table, so the new list has to land there and not behind the
    // last slot.
    EXPECT_EQ(c.AddList(1, 7), 3) << "the first free slot";
    c.ClearExtraLists();
    for (int32_t slot = kFirstExtraSlot; slot <= kLastExtraSlot; ++slot)
        EXPECT_EQ(c.GetState().slots[slot].listId, -1);

    // Ids the file lacks: no slot, and the base list is emptied.
    EXPECT_EQ(c.AddList(lists, 0), -1);
    // The slots were emptied just before, so -1 here is caused by the id and not by lack of room.
    EXPECT_EQ(c.AddList(-1, 0), -1);
    EXPECT_EQ(c.AddList(std::numeric_limits<int32_t>::max(), 0), -1);
    // A valid list goes in first. The -1 after the next call then shows that an unknown id
    // replaces the old base list instead of leaving it in place.
    c.SetBaseList(rig.List("all"));
    EXPECT_EQ(c.GetState().slots[kBaseSlot].listId, rig.List("all"));
    c.SetBaseList(lists + 5);
    EXPECT_EQ(c.GetState().slots[kBaseSlot].listId, -1);
    rig.Frame(kLp);
    EXPECT_EQ(MatchEntry(c), -1) << "no list, no candidates";
}

// Binding an empty text leaves the recogniser without a command file. List calls then act as if no
// id existed and matching finds nothing, while input is still recorded and can be queried.
TEST(CommandListsTest, AnUnboundRecogniserHasNoLists) {
    Rig rig;
    rig.Bind("");
    EXPECT_FALSE(rig.command.IsBound());
    EXPECT_EQ(rig.command.AddList(0, 0), -1);
    rig.command.SetBaseList(0);
    EXPECT_EQ(rig.command.GetState().slots[kBaseSlot].listId, -1);
    rig.Frame(kLp | kRight);
    EXPECT_EQ(rig.command.GetHeld(), kBitRight | kBitLp) << "the history works without data";
    EXPECT_EQ(MatchEntry(rig.command), -1);
}

// A rematch exchanges the base list and searches the new one at the history frame of the pending
// match, not at the newest frame. It has to move the history's head back for that and then restore
// it, or later frames would be written at the wrong place.
TEST(CommandListsTest, RematchLooksTheMatchUpInTheNewListAtItsFrame) {
    Rig rig;
    rig.Bind(TestFighter());
    CommandImpl& c = rig.command;
    c.SetBaseList(rig.List("all"));
    for (uint32_t word : {kDown, kDown | kRight, kRight}) rig.Frame(word);
    rig.Frame(kRight | kLp);
    ASSERT_EQ(MatchEntry(c), rig.Entry("fireball"));
    const int32_t matchFrame = c.GetState().matchIndex;
    // Five neutral frames separate the head from the frame of the match, so a lookup at the
    // current frame would see no LP press and could not pass for a correct one.
    for (int i = 0; i < 5; ++i) rig.Frame(0);
    const int32_t head = c.GetHistory().GetHead();

    MatchResult result;
    EXPECT_EQ(c.RematchBaseList(&result, rig.List("fireball_only")), 1);
    EXPECT_EQ(result.entryIndex, rig.Entry("fireball"));
    EXPECT_EQ(result.slot, kBaseSlot);
    EXPECT_EQ(c.GetHistory().GetHead(), head) << "head comes back";
    EXPECT_EQ(c.GetState().matchIndex, matchFrame);
    // A successful rematch also puts the new list into the match slot, the slot that is searched
    // while an entry is playing.
    EXPECT_EQ(c.GetState().slots[kMatchSlot].listId, rig.List("fireball_only"));

    // A list without the move finds nothing at that frame.
    EXPECT_EQ(c.RematchBaseList(&result, rig.List("charges")), 0);
    EXPECT_EQ(c.GetHistory().GetHead(), head);
    // Without a pending match nothing is looked up.
    c.ClearMatch(nullptr);
    EXPECT_EQ(c.RematchBaseList(&result, rig.List("lp_only")), 0);
    // The base list is exchanged even when there is no pending match and the call returns 0.
    EXPECT_EQ(c.GetState().slots[kBaseSlot].listId, rig.List("lp_only"));
}

// ---- Candidate filters ----

TEST(CommandMatchTest, CandidateFilters) {
    // One row is one condition written into the text of a single entry. The fields are spliced
    // into that entry, and prepare sets up the fighter, the opponent or the host before the button
    // press.
    struct Case {
        const char* what;
        const char* fields;
        std::function<void(Rig&)> prepare;
        bool matches;
    };
    const auto set = [](auto f) { return std::function<void(Rig&)>(f); };
    // A comparison with NaN is false, so a distance that is not a number must fail even an upper
    // bound. A filter written as "reject if greater than the limit" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows often come in pairs on both sides of a limit. Two effects fail a maximum of 1 and one
    // effect passes, so the limit is inclusive. A distance of -2.0 passes X_GE 1.5 because its
    // size counts, while 1.0 fails. "requires 6" needs both bits: 2 lacks bit 2 and fails, 7
    // contains both and passes.
    const Case cases[] = {
        {"super gauge short", "super 100",
         set([](Rig& r) { r.fighter.superGauge = IntToFixed(99); }), false},
        {"super gauge full", "super 100",
         set([](Rig& r) { r.fighter.superGauge = IntToFixed(100); }), true},
        {"level gauge short", "level 2", set([](Rig& r) { r.fighter.levelGauge = IntToFixed(1); }),
         false},
        {"crouching by held down", "own \"CROUCH\"", set([](Rig& r) { r.Frame(kDown); }), true},
        {"standing", "own \"CROUCH\"", nullptr, false},
        {"airborne", "own \"AIR\"", set([](Rig& r) { r.fighter.airborne = true; }), true},
        {"knocked down", "own \"DOWN\"", set([](Rig& r) { r.fighter.knockedDown = true; }), true},
        {"opponent standing", "opponent \"AIR\"", nullptr, false},
        {"opponent airborne", "opponent \"AIR\"", set([](Rig& r) { r.opponent.airborne = true; }),
         true},
        {"opponent hit", "opponent \"DAMAGE\"", set([](Rig& r) { r.opponent.beingHit = true; }),
         true},
        {"too many effects", "flags \"EXIST EFFECT\" max-effects 1",
         set([](Rig& r) { r.host.effects = 2; }), false},
        {"effects allowed", "flags \"EXIST EFFECT\" max-effects 1",
         set([](Rig& r) { r.host.effects = 1; }), true},
        {"no wall", "flags \"TOUCH WALL\"", nullptr, false},
        {"at a wall", "flags \"TOUCH WALL\"", set([](Rig& r) { r.fighter.wall = 2; }), true},
        {"weapon 0 off", "flags \"WEAPON 0 ON\"", nullptr, false},
        {"weapon 1 on", "flags \"WEAPON 1 OFF\"", set([](Rig& r) { r.fighter.weapon[1] = 1; }),
         false},
        {"other style", "flags \"FIGHTSTYLE\" fight-style 2",
         set([](Rig& r) { r.fighter.style = 1; }), false},
        {"same style", "flags \"FIGHTSTYLE\" fight-style 2",
         set([](Rig& r) { r.fighter.style = 2; }), true},
        {"other selection", "selector 1", nullptr, false},
        {"same selection", "selector 1", set([](Rig& r) { r.host.setups[0].FinishSelect = 1; }),
         true},
        {"both selected", "selector 1", set([](Rig& r) { r.host.setups[0].FinishSelect = 2; }),
         true},
        {"both selected, level short", "selector 1", set([](Rig& r) {
             // A selection of 2 accepts selector 1 in the row above. With control flag 4 the level
             // gauge has a say as well, and 99 is too little here.
             r.host.setups[0].FinishSelect = 2;
             r.host.setups[0].ControlFlags = 4;
             r.fighter.levelGauge = IntToFixed(99);
         }),
         false},
        {"both selected, level full", "selector 1", set([](Rig& r) {
             // Control flag 8 also brings in the level gauge, and a gauge at its maximum passes.
             r.host.setups[0].FinishSelect = 2;
             r.host.setups[0].ControlFlags = 8;
             r.fighter.levelGauge = r.fighter.levelGaugeMax;
         }),
         true},
        {"far enough behind", "position \"X_GE\" 1.5",
         set([](Rig& r) { r.fighter.distance = -2.0f; }), true},
        {"too near", "position \"X_GE\" 1.5", set([](Rig& r) { r.fighter.distance = 1.0f; }),
         false},
        {"no distance", "position \"X_LE\" 1.5", set([=](Rig& r) { r.fighter.distance = nan; }),
         false},
        {"low enough", "position \"Y_LE\" 0.5", set([](Rig& r) { r.fighter.height = 0.4f; }), true},
        {"flags missing", "requires 6", set([](Rig& r) { r.fighter.commandBits = 2; }), false},
        {"flags set", "requires 6", set([](Rig& r) { r.fighter.commandBits = 7; }), true},
        {"jumps off", "categories \"JUMP\"", set([](Rig& r) { r.host.settings[0][1] = 0; }), false},
        {"supers off", "categories \"SUPER MOVE\"", set([](Rig& r) { r.host.settings[0][11] = 0; }),
         false},
        {"supers off in a command", "categories \"SUPER MOVE\"", set([](Rig& r) {
             // Setting 19 counts only while the fighter is in a command's action. The row after
             // this one turns it off without such an action, and the entry still matches.
             r.host.settings[0][19] = 0;
             r.fighter.inCommandAction = true;
         }),
         false},
        {"supers off in commands only", "categories \"SUPER MOVE\"",
         set([](Rig& r) { r.host.settings[0][19] = 0; }), true},
        {"taunts need a selection", "categories \"APPEL\"",
         set([](Rig& r) { r.host.setups[0].Selection3 = -1; }), false},
        {"plain attacks off", "categories \"LP\"", set([](Rig& r) { r.host.settings[0][10] = 0; }),
         false},
        {"plain attacks off, special", "categories \"EX\"",
         set([](Rig& r) { r.host.settings[0][10] = 0; }), true},
        {"throws off", "categories \"THROW\"", set([](Rig& r) { r.host.settings[0][15] = 0; }),
         false},
        {"throws off, not only a throw", "categories \"THROW\" \"EX\"",
         set([](Rig& r) { r.host.settings[0][15] = 0; }), true},
        {"before the fight", "categories \"SUPER COMBO\"",
         set([](Rig& r) { r.host.fighting = false; }), false},
        {"before the fight, plain", "categories \"LP\"",
         set([](Rig& r) { r.host.fighting = false; }), true},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh rig, so gauges, flags and settings changed by one row cannot reach
        // the next.
        Rig rig;
        // The probe is the first entry of the file and the sole member of list 0, which is why a
        // match is expected as index 0.
        rig.Bind(std::string("entry probe\n buttons \"LP\" button \"INCLUSIVE\" \"PRESS\"\n ") +
                 c.fields + "\nend\nlist l\n probe\nend\n");
        rig.command.SetBaseList(0);
        // Rows that pass nullptr hold an empty std::function. Calling it would throw, so they skip
        // the preparation and run with the rig's defaults.
        if (c.prepare) c.prepare(rig);
        // Down stays held if the preparation held it, because the posture is judged on the frame
        // of the press. Without this the crouching row would press LP while standing and fail.
        rig.Frame(kLp | (rig.command.GetHeld() & kBitDown ? kDown : 0));
        EXPECT_EQ(MatchEntry(rig.command), c.matches ? 0 : -1) << c.what;
    }
}

// The same short press and release is matched with and without a command's action running, and
// then once more with an entry active.
TEST(CommandMatchTest, InACommandsActionReleasesMustBeLong) {
    const std::string text =
        "entry release\n buttons \"LP\" button \"INCLUSIVE\" \"RELEASE\"\nend\n"
        "list l\n release\nend\n";
    for (const bool inCommand : {false, true}) {
        Rig rig;
        rig.Bind(text);
        rig.command.SetBaseList(0);
        rig.fighter.inCommandAction = inCommand;
        // LP is down for three frames and up on the fourth. That is a release, but too short to
        // count as a long one during a command's action.
        for (int i = 0; i < 3; ++i) rig.Frame(kLp);
        rig.Frame(0);
        EXPECT_EQ(MatchEntry(rig.command), inCommand ? -1 : 0) << inCommand;
        // Drops the match that the pass without an action has just left pending, so the next call
        // searches afresh.
        rig.command.ClearMatch(nullptr);
        // An active entry restores the plain release.
        rig.fighter.activeEntry = true;
        EXPECT_EQ(MatchEntry(rig.command), 0) << inCommand;
    }
}

// The match slot keeps the list in which the last match was found. While an entry plays, that slot
// replaces the caller's choice of slots.
TEST(CommandMatchTest, WhileAnEntryIsActiveOnlyTheMatchSlotCounts) {
    Rig rig;
    rig.Bind(TestFighter());
    CommandImpl& c = rig.command;
    c.SetBaseList(rig.List("cancel"));
    rig.Frame(kHk);
    MatchResult result;
    ASSERT_EQ(c.Match(&result, kAllSlots), 1);
    EXPECT_EQ(result.entryIndex, rig.Entry("super"));
    EXPECT_EQ(c.GetState().slots[kMatchSlot].listId, rig.List("cancel"));
    // A higher class in another list is out of reach while the entry plays.
    c.AddList(rig.List("all"), 0);
    rig.fighter.activeEntry = true;
    // The neutral frame lets go of HK and makes LP and MP count as newly pressed on the next
    // frame.
    rig.Frame(0);
    rig.Frame(kLp | kMp);
    // The mask names slot 1 alone, yet the result comes from the match slot: with an entry active
    // the mask does not decide where to search.
    EXPECT_EQ(c.Match(&result, 1u << 1), 1) << "slot 16 still holds the cancel list";
    EXPECT_EQ(result.entryIndex, rig.Entry("super_two"));
    EXPECT_EQ(result.slot, kMatchSlot);
}

// ---- Movement ----

TEST(CommandMoveTest, PriorityOrderUnderTheBehaviourSettings) {
    // The settings are pairs of index and value for side 0. A posture of 1 means guard standing, 2
    // guard crouching, 0 leaves it to the crouching flag, and -1 means there is nothing to guard.
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> settings;
        uint32_t word;
        uint32_t allowed;
        int32_t expected;
        int32_t posture = -1;
        bool crouching = false;
        int32_t facing = 0;
    };
    const uint32_t all = kAllMoveKinds;
    // Returns the full set without the named kinds. Bit n of an allowed mask stands for move kind
    // n.
    const auto except = [](std::initializer_list<int32_t> kinds) {
        uint32_t mask = kAllMoveKinds;
        for (int32_t k : kinds) mask &= ~(1u << k);
        return mask;
    };
    // Up wins over the horizontal direction, and when jumps are off up-forward falls through to
    // walking. With kinds 0, 6 and 10 allowed, back alone gives neutral: the low guard needs down,
    // yet its presence rules out walking back. Setting 6 at 0 removes the guards first, so back
    // walks again. With setting 7 at 0, auto guards turn into plain guards, so the answer can be a
    // kind outside the allowed mask.
    const Case cases[] = {
        {"up-forward jumps forward", {}, kUp | kRight, all, kMoveJumpForward},
        {"up-back jumps back", {}, kUp | kLeft, all, kMoveJumpBack},
        {"up jumps", {}, kUp, all, kMoveJumpUp},
        {"jumps off", {{1, 0}}, kUp | kRight, all, kMoveWalkForward},
        {"down-back guards low", {}, kDown | kLeft, all, kMoveGuardCrouch},
        {"back guards", {}, kLeft, all, kMoveGuardStand},
        {"down crouches", {}, kDown, all, kMoveCrouch},
        {"crouch off", {{0, 0}}, kDown, all, kMoveNeutral},
        {"forward walks", {}, kRight, all, kMoveWalkForward},
        {"walk forward off", {{2, 0}}, kRight, all, kMoveNeutral},
        {"back without guards walks", {}, kLeft, except({9, 10}), kMoveWalkBack},
        {"walk back off", {{3, 0}}, kLeft, except({9, 10}), kMoveNeutral},
        {"a low guard allowed rules out walking back",
         {},
         kLeft,
         (1u << 0) | (1u << 6) | (1u << 10),
         kMoveNeutral},
        {"facing left, forward is left", {}, kLeft, all, kMoveWalkForward, -1, false, 1},
        {"neutral", {}, 0, all, kMoveNeutral},
        {"nothing allowed", {}, 0, 0, kMoveNone},
        {"auto guard standing", {}, 0, (1u << 11) | (1u << 12), kMoveAutoGuardStand},
        {"auto guard crouching", {}, kDown, (1u << 11) | (1u << 12), kMoveAutoGuardCrouch},
        {"guard off", {{6, 0}}, kLeft, all, kMoveWalkBack},
        {"guard off, no auto guard", {{6, 0}}, kDown, (1u << 11) | (1u << 12), kMoveNone},
        {"auto guards become guards",
         {{6, 1}, {7, 0}},
         kLeft,
         (1u << 11) | (1u << 12),
         kMoveGuardStand},
        {"forced guard standing", {{6, 2}}, 0, all, kMoveGuardStand, 1},
        {"forced guard crouching", {{6, 2}}, 0, all, kMoveGuardCrouch, 2},
        {"forced guard by the crouch test", {{6, 2}}, 0, all, kMoveGuardCrouch, 0, true},
        {"forced guard, no posture", {{6, 2}}, 0, all, kMoveNeutral, -1},
        {"forced guard falls back to standing", {{6, 2}}, 0, except({10, 12}), kMoveGuardStand, 2},
        {"forced auto guard", {{7, 2}}, 0, (1u << 11) | (1u << 12) | 1u, kMoveAutoGuardCrouch, 2},
        {"get-up off", {{8, 0}}, kDown, 1u << 13, kMoveNone},
        {"get-up at once", {{8, 2}}, 0, 1u << 13, kMoveDownOrTwoButtons},
        {"get-up by down", {}, kDown, (1u << 13) | (1u << 14), kMoveDownOrTwoButtons},
        {"two buttons", {}, kLp | kMk, (1u << 13) | (1u << 14), kMoveDownOrTwoButtons},
        {"two buttons only", {}, kLp | kMk, 1u << 14, kMoveTwoButtons},
        {"one button", {}, kLp, (1u << 13) | (1u << 14), kMoveNone},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Movement reads the history, the settings and the fighter, so these rows need no command
        // file.
        rig.Bind("");
        for (const auto& [index, value] : c.settings) rig.host.settings[0][index] = value;
        rig.fighter.guardPosture = c.posture;
        rig.fighter.crouching = c.crouching;
        rig.fighter.facing = c.facing;
        rig.Frame(c.word);
        EXPECT_EQ(rig.command.GetMoveCommand(c.allowed), c.expected) << c.what;
    }
}

TEST(CommandMoveTest, TheDashNeedsItsFourSteps) {
    Rig rig;
    rig.Bind("");
    const uint32_t dashes = (1u << kMoveDashForward) | (1u << kMoveDashBack);
    // Neutral, back, neutral, back: the neutral frames are steps of their own, so holding back
    // throughout would not be a dash.
    for (uint32_t word : {0u, kLeft, 0u, kLeft}) rig.Frame(word);
    EXPECT_EQ(rig.command.GetMoveCommand(dashes), kMoveDashBack);
    // The history is unchanged between the two calls, so the missing dash comes from the setting
    // alone.
    rig.host.settings[0][5] = 0;
    EXPECT_EQ(rig.command.GetMoveCommand(dashes), kMoveNone);
    // Up stands where the second neutral step should be, so the two presses of right do not add up
    // to a dash.
    for (uint32_t word : {0u, kRight, kUp, kRight}) rig.Frame(word);
    EXPECT_EQ(rig.command.GetMoveCommand(dashes), kMoveNone) << "up in between";
}

// ---- The computer opponent and the training dummy ----

TEST(CommandComputerTest, TheOpponentAnswersWhileTrainingLetsIt) {
    Rig rig;
    rig.Bind(TestFighter());
    // This is set after Bind and still takes effect, so whether the computer steers the side is
    // not something Bind fixes.
    rig.host.setups[0].ControlKind = kControlComputer;
    CommandImpl& c = rig.command;
    Testing::ScriptedSequence& com = rig.com;
    c.SetBaseList(rig.List("all"));
    rig.Frame(kLp | kRight);

    com.moveAnswer = kMoveWalkForward;
    EXPECT_EQ(c.GetMoveCommand(kAllMoveKinds), kMoveWalkForward);
    EXPECT_EQ(com.lastOffered, kAllMoveKinds & ~(1u << 14) & ~(1u << kMoveWalkBack))
        << "never 14, and no walk back while a guard is allowed";
    // A kind outside the allowed set: the allowed kind last in the priority order.
    com.moveAnswer = kMoveJumpUp;
    EXPECT_EQ(c.GetMoveCommand((1u << 5) | (1u << 0) | (1u << 3)), kMoveNeutral);
    // An answer of -1 means no choice. It gives neutral if bit 0 is allowed and no move otherwise,
    // even though kind 5 is on offer.
    com.moveAnswer = -1;
    EXPECT_EQ(c.GetMoveCommand(1u << 5), kMoveNone);
    EXPECT_EQ(c.GetMoveCommand((1u << 5) | 1u), kMoveNeutral);

    com.pickEntry = rig.Entry("lp");
    MatchResult result;
    EXPECT_EQ(c.Match(&result, kAllSlots), 1);
    EXPECT_EQ(result.entryIndex, rig.Entry("lp"));
    // The result points into the command data itself, so it must not outlive that data.
    EXPECT_EQ(result.entry, &rig.data.GetEntry(rig.Entry("lp")));
    // Right is held on this frame too, but directions are left out of the held buttons.
    EXPECT_EQ(result.heldButtons, kBitLp);
    EXPECT_EQ(c.GetState().matchedSlot, kBaseSlot);
    c.ClearMatch(nullptr);
    com.pickEntry = rig.Entry("super");  // not in the list: the opponent finds nothing
    EXPECT_EQ(c.Match(&result, kAllSlots), 0);

    // Each scripted answer differs from the neutral result expected further down, so the two paths
    // cannot be confused: 0 against 1 for IsNotHeld, 2 against 0 for the new inputs, and so on.
    com.notHeld = 0;
    com.recent = 1;
    com.sideHeld = 1;
    com.newInputs = 2;
    com.triple = 1;
    EXPECT_EQ(c.IsNotHeld(0, kBitLp), 0);
    EXPECT_EQ(c.HasRecentButtonInput(ButtonSpec{kBitLp, 0x1010}), 1);
    EXPECT_EQ(c.IsSideHeld(1), 1);
    EXPECT_EQ(c.CountNewInputs(), 2);
    EXPECT_EQ(c.SelectByTripleButton(0), 1);
    // LP is held in the recorded input, so this 0 comes from the side being computer-steered and
    // not from the history.
    EXPECT_EQ(c.IsHeld(kBitLp), 0) << "never held for the computer";

    // The dummy being recorded or replayed: no answers, neutral results.
    rig.host.modeSettings[0] = 5;
    // The call counter must stand still from here on. It shows that the opponent is not asked at
    // all, which the neutral results alone would not prove.
    const int32_t calls = com.calls;
    EXPECT_EQ(c.Match(&result, kAllSlots), 0);
    EXPECT_EQ(c.IsNotHeld(0, kBitLp), 1);
    EXPECT_EQ(c.HasRecentButtonInput(ButtonSpec{kBitLp, 0x1010}), 0);
    EXPECT_EQ(c.IsSideHeld(1), 0);
    EXPECT_EQ(c.CountNewInputs(), 0);
    EXPECT_EQ(c.SelectByTripleButton(7), 7);
    EXPECT_EQ(com.calls, calls);
    // Training with a computer dummy (3) asks again.
    rig.host.modeSettings[0] = 3;
    EXPECT_EQ(c.CountNewInputs(), 2);
}

// The dummy's choices in training (setting 0 its stance): guards and get-ups by the training
// settings, random ones from the battle's generator.
TEST(CommandComputerTest, TheTrainingDummyFollowsItsSettings) {
    // The stance, guard and getUp columns go into mode settings 0, 1 and 2. An expected move of -2
    // marks a row whose outcome is random, where only the number of draws is checked.
    struct Case {
        const char* what;
        int32_t stance, guard, getUp;
        uint32_t allowed;
        int32_t posture;
        bool wantsGuard;
        int32_t expected;
        int32_t draws;
    };
    const uint32_t guards = (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12);
    const uint32_t basic = 1u | (1u << 1) | (1u << 2) | guards;
    // A posture of 0 lets the stance choose the guard, so a crouching dummy guards low. When kind
    // 13 is allowed, the get-up setting decides alone: "never" gives no move although the standing
    // kinds are allowed as well. A random guard without a posture must not draw a number.
    const Case cases[] = {
        {"standing", 0, 0, 0, basic, -1, false, kMoveAutoGuardStand, 0},
        {"standing without auto guard", 0, 0, 0, 1u | (1u << 1), -1, false, kMoveNeutral, 0},
        {"crouching", 1, 0, 0, basic, -1, false, kMoveAutoGuardCrouch, 0},
        {"crouching without auto guard", 1, 0, 0, 1u | (1u << 1), -1, false, kMoveCrouch, 0},
        {"jumping", 2, 0, 0, basic, -1, false, kMoveJumpUp, 0},
        {"always guards standing", 0, 2, 0, basic, 1, false, kMoveGuardStand, 0},
        {"always guards low when crouching", 1, 2, 0, basic, 0, false, kMoveGuardCrouch, 0},
        {"guards by its own decision", 0, 1, 0, basic, 2, true, kMoveGuardCrouch, 0},
        {"no decision, no guard", 0, 1, 0, basic, 2, false, kMoveAutoGuardStand, 0},
        {"random guard needs a posture", 0, 3, 0, basic, -1, false, kMoveAutoGuardStand, 0},
        {"get-up never", 0, 0, 0, basic | (1u << 13), -1, false, kMoveNone, 0},
        {"get-up by down", 0, 0, 1, basic | (1u << 13), -1, false, kMoveDownOrTwoButtons, 0},
        {"get-up by two buttons", 0, 0, 2, basic | (1u << 13) | (1u << 14), -1, false,
         kMoveTwoButtons, 0},
        {"get-up at random draws once", 0, 0, 3, (1u << 13) | (1u << 14), -1, false, -2, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Bind("");
        rig.host.setups[0].ControlKind = kControlComputer;
        rig.host.modeSettings[0] = c.stance;
        rig.host.modeSettings[1] = c.guard;
        rig.host.modeSettings[2] = c.getUp;
        rig.fighter.guardPosture = c.posture;
        rig.fighter.wantsGuard = c.wantsGuard;
        rig.Frame(0);
        const int32_t move = rig.command.GetMoveCommand(c.allowed);
        if (c.expected != -2) {
            EXPECT_EQ(move, c.expected) << c.what;
        }
        // The generator belongs to the battle, so a superfluous draw here would shift every later
        // random choice made from it.
        EXPECT_EQ(rig.host.randomDraws, c.draws) << c.what;
        // For stances 0 to 2 the dummy's settings answer in place of the computer opponent.
        EXPECT_EQ(rig.com.calls, 0) << c.what;
    }
}

TEST(CommandComputerTest, RandomChoicesRepeatFromTheSameSeed) {
    // Plays 32 frames from one seed and returns the moves, alternating between the guard choice
    // and the get-up choice.
    const auto run = [](uint32_t seed) {
        Rig rig;
        rig.Bind("");
        rig.host.setups[0].ControlKind = kControlComputer;
        rig.host.modeSettings[0] = 0;
        rig.host.modeSettings[1] = 3;  // guard at random
        rig.host.modeSettings[2] = 3;  // get-up at random
        rig.fighter.guardPosture = 1;
        rig.host.random.SetSeed(seed);
        std::vector<int32_t> moves;
        const uint32_t guardSet = 1u | (1u << 9) | (1u << 11);
        for (int i = 0; i < 32; ++i) {
            rig.Frame(0);
            // Even calls offer neutral and the two standing guards, odd calls offer get-up alone.
            // Each call draws exactly once, hence the 32 draws.
            moves.push_back(rig.command.GetMoveCommand(i % 2 == 0 ? guardSet : 1u << 13));
        }
        EXPECT_EQ(rig.host.randomDraws, 32);
        return moves;
    };
    const std::vector<int32_t> first = run(1234);
    EXPECT_EQ(first, run(1234));
    // Both outcomes of each choice occur, in the generator's order.
    Eva::EmRandom reference(1234);
    for (int i = 0; i < 32; ++i) {
        // Bit 4 of each draw decides both kinds of choice. If it is set on call 0 the dummy guards
        // standing, and if it is clear on call 1 it stays down. Taking another bit or drawing in
        // another order would break this sequence.
        const bool bit = (reference.Next() & 0x10) != 0;
        const int32_t expected = i % 2 == 0 ? (bit ? kMoveGuardStand : kMoveAutoGuardStand)
                                            : (bit ? kMoveDownOrTwoButtons : kMoveNone);
        EXPECT_EQ(first[i], expected) << i;
    }
}

// ---- Small queries ----

TEST(CommandQueryTest, HeldSidesNewInputsAndTripleButtons) {
    Rig rig;
    rig.Bind("");
    CommandImpl& c = rig.command;
    rig.Frame(kRight | kLp | kMp);
    EXPECT_EQ(c.IsNotHeld(0, kBitLp | kBitMp), 0);
    // One missing button is enough: LP is held but HP is not, so the pair counts as not held.
    // IsHeld below is the looser test, satisfied by MP alone.
    EXPECT_EQ(c.IsNotHeld(0, kBitLp | kBitHp), 1);
    // An empty mask counts as not held, although no button of it is missing.
    EXPECT_EQ(c.IsNotHeld(0, 0), 1);
    EXPECT_EQ(c.IsHeld(kBitHp | kBitMp), 1);
    EXPECT_EQ(c.IsSideHeld(0), 1);
    EXPECT_EQ(c.IsSideHeld(1), 0);
    EXPECT_EQ(c.IsSideHeld(2), 0);
    // LP and MP are new on this frame. Right is new as well but is not counted.
    EXPECT_EQ(c.CountNewInputs(), 2);
    // Repeating the same word makes LP and MP old, so that only HP is new on the frame after.
    rig.Frame(kRight | kLp | kMp);
    rig.Frame(kRight | kLp | kMp | kHp);
    EXPECT_EQ(c.CountNewInputs(), 1);
    EXPECT_EQ(c.SelectByTripleButton(1), 1) << "HP pressed alone, two frames after the others";
    rig.Frame(kRight);
    EXPECT_EQ(c.SelectByTripleButton(1), 0) << "all three punches let go together";
    rig.Frame(kLk | kMk | kHk);
    EXPECT_EQ(c.SelectByTripleButton(0), 1);
    // The three kicks turned 0 into 1 on this same frame, but a current value of 5 is handed back
    // untouched.
    EXPECT_EQ(c.SelectByTripleButton(5), 5);
}

TEST(CommandQueryTest, RecentButtonsByBehaviourSetting9) {
    Rig rig;
    rig.Bind("");
    CommandImpl& c = rig.command;
    const ButtonSpec lpPressed{kBitLp, 0x1010};
    rig.Frame(kDown | kLp);
    // Down stays held through the press and the five frames after it. This matters for setting 3,
    // which then has no entry left to look at.
    for (int i = 0; i < 5; ++i) rig.Frame(kDown);
    EXPECT_EQ(c.HasRecentButtonInput(lpPressed), 1);
    rig.host.settings[0][9] = 3;  // entries with up or down held are skipped
    EXPECT_EQ(c.HasRecentButtonInput(lpPressed), 0);
    rig.host.settings[0][9] = 0;
    EXPECT_EQ(c.HasRecentButtonInput(lpPressed), 0);
    rig.host.settings[0][9] = 2;
    EXPECT_EQ(c.HasRecentButtonInput(lpPressed), 1);
    rig.host.settings[0][9] = 1;
    // Five frames plus these seven put the press 12 frames behind the newest one, just outside the
    // window. The setting is back at 1, which found the press before, so age is the sole reason
    // for the miss.
    for (int i = 0; i < 7; ++i) rig.Frame(0);
    EXPECT_EQ(c.HasRecentButtonInput(lpPressed), 0) << "older than 12 frames";
    EXPECT_EQ(c.HasRecentButtonInput(ButtonSpec{kBitLp, 0}), 1) << "no button condition";
}

// ---- Charges ----

TEST(CommandChargeTest, RequiredFramesFollowTheFlowSpeed) {
    // The count is divided by the flow speed and rounded up: half speed turns 40 into 80. A speed
    // of zero or below leaves it unchanged, which avoids a division by zero. Rounding up also
    // holds below zero, where -3.5 becomes -3.
    EXPECT_EQ(RequiredChargeFrames(40, kFixedOne), 40);
    EXPECT_EQ(RequiredChargeFrames(40, kFixedOne / 2), 80);
    EXPECT_EQ(RequiredChargeFrames(40, kFixedOne * 3), 14) << "13.33 rounds up";
    EXPECT_EQ(RequiredChargeFrames(40, 0), 40);
    EXPECT_EQ(RequiredChargeFrames(40, -kFixedOne), 40);
    EXPECT_EQ(RequiredChargeFrames(-7, kFixedOne * 2), -3);
}

// Two charges share group 3: one on LK with two frames of grace, and one on back without any. The
// entry uses the back charge alone.
TEST(CommandChargeTest, GraceAConsumedGroupAndTheKickChargeRule) {
    const std::string text = R"(
charge lk
    buttons "LK" button "INCLUSIVE"
    frames 10 grace 2 window 5 group 3
end
charge hold_back
    directions "LEFT" direction "INCLUSIVE"
    frames 4 grace 0 window 5 group 3
end
sequence s
    charge hold_back
end
entry e
    sequence s
end
)";
    Rig rig;
    rig.Bind(text);
    rig.host.setups[0].Fighter = 34;
    // Bind picks the charge-lost rule by the fighter number in the set-up, so the recogniser has
    // to be bound again with fighter 34. The Reset after it puts the charge states at their start.
    BattleSetup setup;
    setup.Players[0].Fighter = 34;
    rig.command.Bind(setup);
    rig.command.Reset();
    const std::vector<ChargeState>& charges = rig.command.GetCharges();
    ASSERT_EQ(charges.size(), 2u);
    // At rest a charge has its full grace, and since stands at the window length, here 5, which
    // means that the window is closed.
    EXPECT_EQ(charges[0].grace, 2);
    EXPECT_EQ(charges[0].since, 5);

    // 0x13 has bits 0, 1 and 4 set. Losing the LK charge must clear bit 1 and leave the other two,
    // which gives 0x11.
    rig.fighter.commandBits = 0x13;
    // 0x40 is LK. Five of the ten required frames make a partial charge.
    for (int i = 0; i < 5; ++i) rig.Frame(0x40);
    EXPECT_EQ(charges[0].charge, 5);
    // Two frames of grace keep the partial charge; the third loses it.
    rig.Frame(0);
    rig.Frame(0);
    EXPECT_EQ(charges[0].charge, 5);
    EXPECT_EQ(rig.fighter.commandBits, 0x13u);
    rig.Frame(0);
    EXPECT_EQ(charges[0].charge, 0);
    EXPECT_EQ(rig.fighter.commandBits, 0x11u) << "LK's charge lost clears bit 1";

    // A full back charge released opens its window; consuming the entry closes its group.
    for (int i = 0; i < 4; ++i) rig.Frame(kLeft);
    // The back charge has no grace, so the first frame without back ends it at once. It was
    // complete at four frames, so its window opens with since at 1.
    rig.Frame(0);
    EXPECT_EQ(charges[1].since, 1);
    // The entry reaches hold_back through its sequence, and that charge's group is closed by
    // setting since to the window length. One charge can thus not serve a second move.
    rig.command.ClearMatch(&rig.data.GetEntry(0));
    EXPECT_EQ(charges[1].since, 5);
    EXPECT_EQ(charges[0].since, 5);
}

// ---- Snapshots ----

TEST(CommandMementoTest, RestoringUndoesEverythingAndLaterFramesAgree) {
    // The twin gets the same input but is never saved or restored. It is the reference for how the
    // frames after the restore should turn out.
    Rig rig;
    Rig twin;
    rig.Bind(TestFighter());
    twin.Bind(TestFighter());
    // Steps go through this helper so that the two rigs cannot drift apart. A failing ASSERT
    // inside a step leaves that step only, not the test.
    const auto both = [&](const std::function<void(Rig&)>& step) {
        step(rig);
        step(twin);
    };
    // Fills the parts a snapshot has to keep: a base and an extra list, 30 frames of back as
    // charge, recorded input and a match that is still pending.
    both([](Rig& r) {
        r.command.SetBaseList(r.List("all"));
        r.command.AddList(r.List("cancel"), 4);
        for (int i = 0; i < 30; ++i) r.Frame(kLeft);  // charging
        r.Frame(kRight);
        r.Frame(kRight | kHk);
        MatchResult result;
        ASSERT_EQ(r.command.Match(&result, kAllSlots), 1);  // super, pending
    });
    ASSERT_EQ(rig.command.SaveMemento(kTrainingMementoKey), 1);
    const RecogniserState saved = rig.command.GetState();
    const std::vector<ChargeState> savedCharges = rig.command.GetCharges();

    // Diverge: other input, other lists, the match consumed.
    for (int i = 0; i < 300; ++i) rig.Frame(i * 2654435761u);
    rig.command.ClearMatch(nullptr);
    rig.command.ClearExtraLists();
    rig.command.SetBaseList(rig.List("lp_only"));
    // Makes sure that the state really differs. Otherwise a restore that did nothing would pass
    // the checks below.
    ASSERT_FALSE(rig.command.GetState() == saved);

    ASSERT_EQ(rig.command.RestoreMemento(kTrainingMementoKey), 1);
    EXPECT_TRUE(rig.command.GetState() == saved);
    EXPECT_EQ(rig.command.GetCharges(), savedCharges);
    // The failed restore must leave the state alone too, since the frames below are still compared
    // with the twin.
    EXPECT_EQ(rig.command.RestoreMemento(GameMementoKey{2, 2}), 0) << "unknown key";

    // Later frames run as if nothing had happened.
    const uint32_t script[] = {0,      kLp | kMp,    0,   kDown, kDown | kRight,
                               kRight, kRight | kLp, kMk, 0,     kHk};
    for (uint32_t word : script) {
        both([&](Rig& r) { r.Frame(word); });
        // Match changes the state, so it has to run on both rigs each frame before their states
        // are compared.
        EXPECT_EQ(MatchEntry(rig.command), MatchEntry(twin.command));
        EXPECT_TRUE(rig.command.GetState() == twin.command.GetState());
        EXPECT_EQ(rig.command.GetCharges(), twin.command.GetCharges());
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Command
