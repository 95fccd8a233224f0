/*
 * Checks the movie helpers against small script movies, a scripted pad source and a test platform.
 * The fixtures build on each other: one installs the platform around the UI setup, the next adds
 * the pad source, and each takes its own part down in reverse order. Effects are read where a
 * movie would show them, in its call log, its script variables or the sort key of the command
 * buffer. Argument and id conversions need no movie and run as plain tables of cases.
 */
#include "ui/movie_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries.h"
#include "ui/pad_queries_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::Game {
namespace {

// The platform with its framework update reachable, so a pause request takes effect.
class TestPlatform : public Afx::System {
public:
    using SystemBase::UpdateFrame;
};

class MovieFunctionsTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        // The platform override goes in before the UI setup and comes out after its teardown, so
        // the UI never runs without this platform.
        Afx::System::SetInstanceOverride(&platform_);
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        Afx::System::SetInstanceOverride(nullptr);
    }
    // A member, so it outlives both SetUp and TearDown, and each test starts with a fresh,
    // unpaused one.
    TestPlatform platform_;
};

using Testing::ScriptedSource;

class UiInputTest : public MovieFunctionsTest {
protected:
    void SetUp() override {
        MovieFunctionsTest::SetUp();
        SetPadQuerySource(&source_);
    }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetPadQuerySource(nullptr);
        MovieFunctionsTest::TearDown();
    }
    ScriptedSource source_;
};

TEST_F(UiInputTest, TheFirstMatchingRowNamesTheInput) {
    // The pads here use 0x40 for decide and 0x80 for cancel. In the row expecting UP the filter
    // 0x3 reduces the trigger word 0x1010 to 0 and the repeat word 0x105 to 0x1. The last row sets
    // a bit that no name covers.
    struct Case {
        uint32_t trigger, repeat, filter;
        const char* name;  // "" for none
    } const cases[] = {
        {0x40 | 0x10, 0x40 | 0x10, 0xFFFF, "DECIDE"},  // decide beats X
        {0x80 | 0x20, 0, 0xFFFF, "CANCEL"},
        {0x10, 0x10, 0xFFFF, "X"},                     // a new X press
        {0, 0x10, 0xFFFF, ""},                          // X held: it fires once
        {0x4, 0x4, 0xFFFF, "LEFT"},                    // LEFT pressed
        {0, 0x4, 0xFFFF, "LEFT"},                      // and at each repeat
        {0, 0x100 | 0x1, 0xFFFF, "L1"},                // shoulders before directions
        {0x1000 | 0x2000, 0x8, 0xFFFF, "START"},
        {0x2000, 0x8, 0xFFFF, "SELECT"},
        {0, 0x8 | 0x2, 0xFFFF, "DOWN"},
        {0x10 | 0x1000, 0x4 | 0x1 | 0x100, 0x3, "UP"},  // the filter masks both words first
        {0x40, 0x2, 0x3, "DOWN"},                     // decide outside the filter
        {0x40, 0, 0x43, "DECIDE"},
        {0x40000, 0x40000, 0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        // Both words are written in each pass, so no case inherits a press from the one before.
        source_.pads.trigger[0] = c.trigger;
        source_.pads.repeat[0] = c.repeat;
        // Needs to be new each time: the name is appended, and a leftover would also make the call
        // return true.
        std::string name;
        EXPECT_EQ(GetUiInputName(&name, c.filter, 0, Pad::kInputLayerFree), *c.name != 0)
            << c.name;
        EXPECT_EQ(name, c.name) << std::hex << c.trigger << " " << c.repeat << " " << c.filter;
    }
    // The platform overlay takes every input.
    source_.pads.trigger[0] = 0x40;
    // Decide is pressed and inside the filter, so only the overlay can explain the missing name.
    source_.overlay = true;
    std::string name;
    EXPECT_FALSE(GetUiInputName(&name, 0xFFFF, 0, Pad::kInputLayerFree));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(GetUiInputNameEither(&name, 0xFFFF, 0, Pad::kInputLayerFree));
}

TEST_F(UiInputTest, PlayersAndTheEitherFormReadTheRightPads) {
    // Either form, player 1: pad 1 has no trigger, so pad 0's 0x80 is taken, while DOWN stays pad
    // 1's own repeat. CANCEL wins because its row comes before DOWN.
    source_.pads.trigger[0] = 0x80;  // CANCEL on pad 0
    source_.pads.repeat[1] = 0x2;    // DOWN repeating on pad 1
    // Only the case without an active pad reads this word, so START shows that it was used.
    source_.pads.anyTrigger = 0x1000;
    struct Case {
        int32_t activePad, player;
        bool either;
        const char* name;
    } const cases[] = {
        {0, 1, false, "DOWN"},
        {0, 1, true, "CANCEL"},  // nothing triggered on pad 1: the partner's trigger word
        {0, 0, false, "CANCEL"},
        {0, 0, true, "CANCEL"},
        {0, -1, false, "CANCEL"},  // both pads
        {-1, 1, false, "START"},   // no active pad: every device, whoever the player is
    };
    for (const Case& c : cases) {
        source_.activePad = c.activePad;
        std::string name;
        if (c.either)
            GetUiInputNameEither(&name, 0xFFFF, c.player, Pad::kInputLayerFree);
        else
            GetUiInputName(&name, 0xFFFF, c.player, Pad::kInputLayerFree);
        EXPECT_EQ(name, c.name) << c.activePad << " " << c.player << " " << c.either;
    }
    // A pad yields nothing above the system's input layer.
    source_.activePad = 0;
    // Level 2 lies above layer 1 and reads 0, although the press is still there; level 1 reads it.
    source_.pads.SetInputLayer(1);
    EXPECT_EQ(GetPadTrigger(0, 2), 0u);
    EXPECT_EQ(GetPadTrigger(0, 1), 0x80u);
}

TEST_F(UiInputTest, SendUiInputCallsInputWithTheName) {
    GFx::MovieHandle empty;
    source_.pads.trigger[0] = 0x40;
    // These two calls must simply return.
    SendUiInput(&empty, 0xFFFF, 0, Pad::kInputLayerFree);  // nothing to send to
    SendUiInput(nullptr, 0xFFFF, 0, Pad::kInputLayerFree);
    // The script collects what it is given, but the check below reads the call log instead.
    GFx::MovieHandle movie = Movie("got = {}\nfunction Input(n) got[#got + 1] = n end\n");
    SendUiInput(&movie, 0xFFFF, 0, Pad::kInputLayerFree);
    source_.pads.trigger[0] = 0;
    SendUiInput(&movie, 0xFFFF, 0, Pad::kInputLayerFree);  // no name: no call
    // Player 0 has nothing pressed now, so the name can only come from the partner's pad.
    source_.pads.trigger[1] = 0x80;
    SendUiInputEither(&movie, 0xFFFF, 0, Pad::kInputLayerFree);
    std::vector<std::string> invoked;
    // Joins function name and first argument; the log shows strings in quotes. Comparing the whole
    // list also proves that the send without a name made no call.
    for (const GFxKit::CallLogEntry& e : *movie.GetCallLog())
        if (e.kind == GFxKit::CallLogEntry::kInvoke) invoked.push_back(e.name + e.args.at(0));
    EXPECT_EQ(invoked, (std::vector<std::string>{"Input\"DECIDE\"", "Input\"CANCEL\""}));
}

int32_t LanguageIndex() {
    return 9;
}
const char* LanguageCode() {
    return "DUT";
}

TEST_F(MovieFunctionsTest, LanguageTranslationAndBoundRecordsReachTheMovie) {
    SetUiLanguageSource(&LanguageIndex, &LanguageCode);
    GFx::MovieHandle movie = Movie(
        "seen = {}\nfunction onLanguage(v) seen[#seen + 1] = v end\n"
        "function Twice(n) doubled = n * 2 end\nvalue = 5\n"
        "menu = {cursor = 1}\nexport('pic', 'image')\n");
    SendLanguageToMovie(&movie);
    SendLanguageCodeToMovie(&movie);
    // The source is global, so it is reset before the checks and does not leak into later tests.
    SetUiLanguageSource(nullptr, nullptr);
    std::vector<std::string> args;
    for (const GFxKit::CallLogEntry& e : *movie.GetCallLog())
        if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == "onLanguage")
            args.push_back(e.args.at(0));
    // The index arrives as a bare number and the code as a quoted string, which tells the two
    // calls apart in the log.
    EXPECT_EQ(args, (std::vector<std::string>{"9", "\"DUT\""}));

    FlashMethod twice;
    twice.Bind(&movie, "Twice");
    // The script stores its result in a variable, so a value of 42 proves that the call arrived
    // with its argument.
    twice.CallWith(GFx::Value::Number(21));
    FlashVariable doubled;
    doubled.Bind(&movie, "doubled");
    EXPECT_EQ(doubled.Get().GetNumber(), 42);
    FlashVariable cursor;
    // A dotted path reaches a member of a script table.
    cursor.Bind(&movie, "menu.cursor");
    cursor.Set(GFx::Value::Number(3));
    EXPECT_EQ(cursor.Get().GetNumber(), 3);

    // Records bound to no movie, or to an empty handle, do nothing; Get keeps its last value.
    GFx::MovieHandle empty;
    FlashMethod unbound;
    // Never bound, so its movie pointer is still null.
    unbound.CallWith(GFx::Value::Number(1));
    FlashVariable lost;
    lost.Bind(&movie, "value");
    EXPECT_EQ(lost.Get().GetNumber(), 5);
    // Bound again to an empty handle: the next Get cannot read and must return the 5 from before.
    lost.Bind(&empty, "value");
    EXPECT_EQ(lost.Get().GetNumber(), 5);
    // This write has to vanish. The check further down reads the variable from the real movie and
    // still finds 5.
    lost.Set(GFx::Value::Number(9));
    FlashVariable none;
    EXPECT_TRUE(none.Get().IsNone());
    FlashTexture picture;
    picture.Bind(nullptr, "pic");
    picture.Set(nullptr);
    GFx::Value still;
    // Read directly from the movie, past any cached value.
    movie.GetVariable("value", &still);
    EXPECT_EQ(still.GetNumber(), 5);

    // The translation goes to the movie; an empty handle takes none.
    GFx::TranslationHandle table;
    GFx::TranslationDesc::Create(&table);
    SetMovieTranslation(&movie, &table);
    SetMovieTranslation(&empty, &table);
    // Looks at the movie's own view, since SetMovieTranslation returns nothing to test.
    EXPECT_NE(movie.GetRecord()->view->GetTranslator(), nullptr);
}

TEST_F(MovieFunctionsTest, DrawQueuesUnderTheUiLayerKey) {
    GFx::MovieHandle movie;
    DrawMovie(&movie, 3);  // empty handle: nothing queued
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
    movie = Movie("x = 1");
    ASSERT_TRUE(movie.IsValid());
    // A command buffer made by hand lets the test read the sort key each draw leaves behind.
    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(1024, 16), 0);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    writer.Begin(0);
    // Set on the UI system and on the movie's record, so that both point to the same buffer.
    ui->GetUiSystem()->writer = &writer;
    movie.GetRecord()->writer = &writer;
    DrawMovie(&movie, 0x12345678);
    // 0x12345678 keeps its low 20 bits, 0x45678, under the base 0xE1C00000.
    EXPECT_EQ(writer.GetSortKey(), 0xE1C45678u);
    const uint32_t key = 0x05000001;
    DrawMovieWithKey(&movie, &key);
    // This key lies outside the UI range, which shows that no base was added.
    EXPECT_EQ(writer.GetSortKey(), 0x05000001u);
    DrawMovieTop(&movie);
    // The top layer is 255, or 0xFF.
    EXPECT_EQ(writer.GetSortKey(), 0xE1C000FFu);
    // Three draws of the valid movie; the draw of the empty handle was not counted.
    EXPECT_EQ(ui->GetPendingDisplayCount(), 3u);
    writer.DetachArena();
}

TEST_F(MovieFunctionsTest, AdvanceUsesTheGameTimerAndStopsWhilePaused) {
    GFx::MovieHandle movie;
    AdvanceMovie(&movie);  // empty handle: nothing happens
    movie = Movie("frames = 0\nfunction onFrame() frames = frames + 1 end\n");
    // A step of 2/60 second is expected to run onFrame twice in a single advance.
    platform_.GetGameTimer()->SetTimes(1.0f, 2.0f / 60.0f);
    AdvanceMovie(&movie);
    GFx::Value frames;
    movie.GetVariable("frames", &frames);
    EXPECT_EQ(frames.GetNumber(), 2);
    platform_.Pause(1);
    platform_.UpdateFrame();  // the pause takes effect at the platform's update
    // Fatal on failure: if the pause had not taken hold, the check after it would prove nothing.
    ASSERT_TRUE(platform_.IsPaused());
    AdvanceMovie(&movie);
    movie.GetVariable("frames", &frames);
    // Still 2, so the paused advance ran no frame.
    EXPECT_EQ(frames.GetNumber(), 2);
}

// 2147483520 is the largest float below 2^31 and must be taken, while 2147483647 rounds up to 2^31
// and is refused. -2147483904 is the first float below the int range.
TEST(MovieArgs, WholeNumbersAreTruncatedAndNumbersNoIntHoldsAreRefused) {
    struct Case {
        GFx::ValueArray args;
        bool taken;
        int32_t value;
    } const cases[] = {
        {{GFx::Value::Number(3.9)}, true, 3},
        {{GFx::Value::Number(-2.5)}, true, -2},
        {{GFx::Value::Number(-2147483648.0)}, true, INT32_MIN},
        {{GFx::Value::Number(2147483520.0)}, true, 2147483520},
        // Rounds to 2^31 as a float.
        {{GFx::Value::Number(2147483647.0)}, false, 7},
        {{GFx::Value::Number(-2147483904.0)}, false, 7},
        {{GFx::Value::Number(std::nan(""))}, false, 7},
        {{GFx::Value::Number(HUGE_VAL)}, false, 7},
        {{GFx::Value::Number(-HUGE_VAL)}, false, 7},
        {{GFx::Value::Number(1e300)}, false, 7},
        {{GFx::Value("3")}, false, 7},
        {{GFx::Value::Boolean(true)}, false, 7},
        {{}, false, 7},
    };
    for (const Case& c : cases) {
        // The 7 is a marker: refused cases expect it back, which proves that the output was left
        // alone.
        int32_t value = 7;
        EXPECT_EQ(MovieArgToInt(c.args, 0, &value), c.taken);
        EXPECT_EQ(value, c.value);
    }
}

// Unlike MovieArgToInt, no case is refused: numbers beyond the range give its nearer end, and
// arguments without a usable number give 0.
TEST(MovieArgs, ReportedSettingsAreAlwaysTakenWithinTheIntRange) {
    struct Case {
        GFx::ValueArray args;
        int32_t direct, throughFloat;
    } const cases[] = {
        {{GFx::Value::Number(3.9)}, 3, 3},
        {{GFx::Value::Number(-2.5)}, -2, -2},
        // The float rounds up to 3 before the truncation.
        {{GFx::Value::Number(2.99999999)}, 2, 3},
        {{GFx::Value::Number(2147483647.0)}, INT32_MAX, INT32_MAX},
        {{GFx::Value::Number(1e300)}, INT32_MAX, INT32_MAX},
        {{GFx::Value::Number(-1e300)}, INT32_MIN, INT32_MIN},
        {{GFx::Value::Number(HUGE_VAL)}, INT32_MAX, INT32_MAX},
        {{GFx::Value::Number(-HUGE_VAL)}, INT32_MIN, INT32_MIN},
        {{GFx::Value::Number(std::nan(""))}, 0, 0},
        {{GFx::Value("5")}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        // Each argument runs through both forms. They differ only for 2.99999999, which gives 2
        // directly and 3 through the float.
        EXPECT_EQ(MovieArgToClampedInt(c.args, 0, false), c.direct);
        EXPECT_EQ(MovieArgToClampedInt(c.args, 0, true), c.throughFloat);
    }
}

TEST(UiIdValue, IdsTravelAsDecimalTextAndOnlyDecimalTextReadsBack) {
    // UINT64_MAX has no exact double, so a script number could not carry it; it has to survive as
    // text.
    for (const uint64_t id : {uint64_t{0}, uint64_t{76561197960265728}, UINT64_MAX}) {
        // Starts as a number, so the type check below shows that the value was replaced.
        GFx::Value v = GFx::Value::Number(1);
        SetUiIdValue(&v, id);
        ASSERT_EQ(v.GetType(), GFx::Value::kString);
        EXPECT_EQ(v.GetString(), std::to_string(id));
        EXPECT_EQ(GetUiIdValue(v), id);
    }
    // The first row is the largest id and the third, one higher, must give 0 instead of wrapping
    // around. "007" is accepted, so different texts can read back as the same id.
    struct Case {
        GFx::Value value;
        uint64_t id;
    } const cases[] = {
        {GFx::Value("18446744073709551615"), UINT64_MAX},
        {GFx::Value("007"), 7},
        {GFx::Value("18446744073709551616"), 0},  // one past the range
        {GFx::Value("99999999999999999999"), 0},
        {GFx::Value("-1"), 0},
        {GFx::Value("+5"), 0},
        {GFx::Value(" 5"), 0},
        {GFx::Value("12a"), 0},
        {GFx::Value(""), 0},
        {GFx::Value::Number(12), 0},
        {GFx::Value::Boolean(true), 0},
        {GFx::Value(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetUiIdValue(c.value), c.id) << c.value.GetString();
}

// A refused argument has to show in the cue only: RequestSound answers 1 for each row, including
// those that play nothing.
TEST_F(MovieFunctionsTest, RequestSoundPlaysTheTruncatedCueAndAnswersOne) {
    struct Case {
        GFx::ValueArray args;
        int32_t cue;
    } const cases[] = {
        {{GFx::Value::Number(3.9)}, 3},
        {{GFx::Value::Number(0)}, 0},
        {{}, -1},
        {{GFx::Value("3")}, -1},
        {{GFx::Value::Number(-1)}, -1},
        {{GFx::Value::Number(std::nan(""))}, -1},
        {{GFx::Value::Number(1e300)}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestSoundCue(c.args), c.cue);
        // An empty handle is enough here, because RequestSound does not use its movie.
        EXPECT_EQ(RequestSound(GFx::MovieHandle(), c.args).GetNumber(), 1.0);
    }
    RegisterRequestSound();
    EXPECT_TRUE(ui->HasCallback("RequestSound"));
    // Goes the whole way round: the script calls the registered name, and the callback's answer
    // comes back as the result of Invoke.
    GFx::MovieHandle movie = Movie("function Ask(n) return external('RequestSound', n) end\n");
    GFx::Value r;
    ASSERT_TRUE(movie.Invoke("Ask", GFx::ValueArray{GFx::Value::Number(3.9)}, &r));
    EXPECT_EQ(r.GetNumber(), 1.0);
}

}  // namespace
}  // namespace Prelk::Game
