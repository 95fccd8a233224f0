// Tests of the gamepad entry (over the Steam stand-in's dismissal notices) and of the text-entry
// window (over the sample data's movie, typed through the UI manager's key messages).
#include "ui/input_text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "render/core/em_bundle.h"
#include "shim/steam/steam_test_api.h"
#include "ui/gfx_text_tables.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents {
namespace {

// Tests both text fields from the outside: input is scripted, Update is called as a screen would
// call it, and the returned state and kept text are checked. The gamepad entry gets its result
// from a Steam notice that Update itself pumps, with a scripted source telling whether the overlay
// is shown. The window gets its result from a movie loaded from an archive on disk, which answers
// button words and typed characters through OnCallBack. The two differ in how long an answer
// lasts: the gamepad entry keeps its final state, while the window hands it out once and goes back
// to editing.
class PadFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        Steam::SteamTest::SetGamepadTextInputAvailable(true);
        // Update reads a closed overlay as a cancelled entry, so the overlay has to be shown
        // before a field is polled.
        source_.overlay = true;
        Game::SetPadQuerySource(&source_);
    }
    void TearDown() override {
        // The source is a member of the fixture and is held by pointer, so it is taken back before
        // the fixture goes.
        Game::SetPadQuerySource(nullptr);
        Steam::SteamTest::Reset();
    }
    // The entry as the keyboard starts it: the overlay asked for, the field made over it.
    void Start(InputTextfieldPad& field, int32_t maxLength) {
        ASSERT_TRUE(Steam::SteamUtils()->ShowGamepadTextInput(0, 0, "Name", maxLength, ""));
        field.LoadResources(u"Name", maxLength);
        ASSERT_TRUE(field.IsLoaded());
        field.Open();
    }
    static void Dismiss(bool submitted, uint32_t length) {
        // The length is given apart from any text, so a test can let the notice disagree with what
        // the overlay holds.
        Steam::GamepadTextInputDismissed_t payload{};
        payload.submitted = submitted;
        payload.submittedTextLength = length;
        Steam::SteamTest::PostCallback(Steam::kGamepadTextInputDismissed, &payload, sizeof payload);
    }
    Game::Testing::ScriptedSource source_;
};

TEST_F(PadFieldTest, SubmittedTextIsKeptAndTheAnswerStays) {
    InputTextfieldPad field;
    Start(field, 16);
    EXPECT_EQ(field.Update(), kTextFieldEditing);
    // The notice reaches the field during the next Update, which runs the Steam callbacks before
    // it looks at anything else.
    Steam::SteamTest::DismissGamepadTextInput(true, "Hello");
    EXPECT_EQ(field.Update(), kTextFieldEntered);
    EXPECT_EQ(field.GetText(), "Hello");
    source_.overlay = false;
    // Once the text is entered, Update no longer looks at the overlay, so closing it does not turn
    // the answer into a cancel.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(field.Update(), kTextFieldEntered);
    EXPECT_EQ(field.GetText(), "Hello");
}

TEST_F(PadFieldTest, EntriesThatCountAsDismissed) {
    // The two long texts fail at different checks. With a maximum of 5, up to 5 * 4 = 20 bytes are
    // read: the 6 bytes of "abcdef" pass, and the text is refused because cutting it to 5
    // characters changes it. The 64 bytes are refused by their length before anything is read.
    // Neither is shortened to fit.
    struct Case {
        const char* what;
        bool submitted;
        std::string text;
        int32_t maxLength;
    } const cases[] = {
        {"not submitted", false, "", 16},
        {"submitted empty", true, "", 16},
        {"longer than the maximum", true, "abcdef", 5},
        {"far longer than the maximum", true, std::string(64, 'x'), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputTextfieldPad field;
        Start(field, c.maxLength);
        Steam::SteamTest::DismissGamepadTextInput(c.submitted, c.text);
        EXPECT_EQ(field.Update(), kTextFieldCancelled);
        EXPECT_EQ(field.GetText(), "");
        EXPECT_EQ(field.Update(), kTextFieldCancelled);
    }
}

TEST_F(PadFieldTest, ATextThatCannotBeReadCountsAsDismissed) {
    // The overlay holds six bytes, the notice claims two: the read into three bytes fails.
    ASSERT_TRUE(Steam::SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 16, ""));
    Steam::SteamTest::DismissGamepadTextInput(true, "abcdef");
    // Delivered before the field exists, so the notice with the true length does not reach it; the
    // six bytes stay with the overlay.
    Steam::SteamAPI_RunCallbacks();
    InputTextfieldPad field;
    field.LoadResources(u"Name", 16);
    Dismiss(true, 2);
    // The overlay still counts as shown here, so the cancel comes from the failed read and not
    // from Update's own check.
    EXPECT_EQ(field.Update(), kTextFieldCancelled);
    EXPECT_EQ(field.GetText(), "");
}

TEST_F(PadFieldTest, OverlayClosedWithoutSubmissionCancels) {
    InputTextfieldPad field;
    Start(field, 16);
    source_.overlay = false;
    // No notice was sent: the pump brings nothing, and the closed overlay alone decides.
    EXPECT_EQ(field.Update(), kTextFieldCancelled);
    EXPECT_EQ(field.GetText(), "");
}

TEST_F(PadFieldTest, ADismissalAlreadySentWinsOverTheClosedOverlay) {
    // The overlay is gone by the time the field looks, but the platform had sent the text.
    InputTextfieldPad field;
    Start(field, 16);
    Steam::SteamTest::DismissGamepadTextInput(true, "Kei");
    source_.overlay = false;
    // The pump inside Update sets the entered state first, and the overlay is then not asked.
    EXPECT_EQ(field.Update(), kTextFieldEntered);
    EXPECT_EQ(field.GetText(), "Kei");
}

TEST_F(PadFieldTest, InvalidUtf8BecomesReplacementCharacters) {
    InputTextfieldPad field;
    Start(field, 16);
    Steam::SteamTest::DismissGamepadTextInput(true, std::string("A\xC3", 2) + "\xFF" + "B");
    EXPECT_EQ(field.Update(), kTextFieldEntered);
    // C3 needs a continuation byte and FF is none, so both bytes are replaced on their own, by
    // three bytes each. "B" is a separate literal because the hex escape before it would otherwise
    // take it in as a digit.
    EXPECT_EQ(field.GetText(), "A\xEF\xBF\xBD\xEF\xBF\xBD" "B");
}

TEST(CleanEnteredTextTest, CutsAtACharacterBoundary) {
    // Bytes 80 to BF continue a character and are not counted. In the third case the bytes are 5A
    // 6F C3 AB 21: C3 counts as the third character, AB is passed over, and the cut falls at index
    // 4, before the "!". A maximum of 0 cuts at index 0, while -1 cuts nothing and still replaces
    // invalid bytes.
    struct Case {
        std::string text;
        int32_t most;
        std::string clean;
    } const cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"Zo\xC3\xAB!", 3, "Zo\xC3\xAB"},
        {"\xF0\x9F\xA5\x8A" "a", 1, "\xF0\x9F\xA5\x8A"},
        {"ab\xE2\x82", -1, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanEnteredText(c.text, c.most), c.clean) << c.text;
}

// ---- the window ----

std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, true);
}

class WindowFieldTest : public GFx::Testing::UiFileTest {
protected:
    void SetUp() override {
        UiFileTest::SetUp();
        Game::SetUiLanguageSource(nullptr, nullptr);
        Game::SetPadQuerySource(&source_);
        script_ = GFx::Testing::SampleScript("common/input_text_field/input_text_field.gfx");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty movie.
        ASSERT_FALSE(script_.empty()) << "PRELK_SOURCE_DIR names no source folder";
    }
    void TearDown() override {
        Game::SetPadQuerySource(nullptr);
        UiFileTest::TearDown();
    }
    void WriteArchive(const std::string& movie) {
        WriteEmz("ui/common/input_text_field/input_text_field.emz",
                 Bundle({{"input_text_field.gfx", movie}}));
        // The text table goes into the folder of the current language code, beside the archive
        // that holds the movie.
        Write(std::string("ui/common/input_text_field/localize/") + Game::GetUiLanguageCode() +
                  "/default.m4s",
              Game::WriteM4sTable({{"ID_INPUT_TEXT_TITLE", u"Enter text"}}));
    }
    void OpenWindow(InputTextFieldWindow& w, const std::u16string& initial, int32_t maxLength) {
        w.LoadResources(initial, maxLength);
        // Loading goes on while this loop yields; the count bounds the wait, so a load that never
        // ends fails at the check below instead of hanging.
        for (int i = 0; i < 2000000 && !w.IsLoaded(); ++i) std::this_thread::yield();
        ASSERT_TRUE(w.IsLoaded());
        w.Open();
        ASSERT_TRUE(w.GetMovie().IsValid());
    }
    void Type(const std::u16string& units) {
        // One message for each UTF-16 unit: a character outside the basic plane arrives as two
        // messages, high surrogate first.
        for (char16_t u : units) ui->HandleKeyMessage(GFx::kCharMessage, u);
    }
    // The "Input" calls the movie received.
    static std::vector<std::string> Inputs(const InputTextFieldWindow& w) {
        std::vector<std::string> out;
        // The log holds a string argument with its quotation marks, which is why the expected
        // words below carry them.
        for (const auto& e : *w.GetMovie().GetCallLog())
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == "Input")
                out.push_back(e.args.empty() ? "" : e.args[0]);
        return out;
    }
    Game::Testing::ScriptedSource source_;
    std::string script_;
};

TEST_F(WindowFieldTest, OnlyExactButtonWordsReachTheMovie) {
    WriteArchive(script_);
    // The trigger word is compared as a whole, not bit by bit: 0xC0 is both buttons at once and
    // 0x1040 is the decide button with another bit, and neither sends anything.
    struct Case {
        uint32_t trigger;
        std::vector<std::string> inputs;
    } const cases[] = {
        {0x80, {"\"CANCEL\""}},
        {0x40, {"\"DECIDE\""}},
        {0xC0, {}},
        {0x40 | 0x1000, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        InputTextFieldWindow w;
        OpenWindow(w, u"", 8);
        source_.pads.trigger[0] = c.trigger;
        w.Update();
        EXPECT_EQ(Inputs(w), c.inputs);
        // source_ serves all the cases, so the press is taken back before the next window opens.
        source_.pads.trigger[0] = 0;
        w.Close();
    }
}

TEST_F(WindowFieldTest, TypedTextIsDecidedOnceAndKept) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"", 16);
    EXPECT_EQ(w.Update(), kTextFieldEditing);
    // "Zoë 🥊": six UTF-16 units, the last two one character.
    const std::u16string typed = u"Zo\u00EB \xD83E\xDD4A";
    ASSERT_EQ(typed.size(), 6u);
    Type(typed);
    source_.pads.trigger[0] = 0x40;
    // All within one Update: the press is sent to the movie as "DECIDE", the movie answers through
    // OnCallBack, which stores text and state, and the state is returned after the movie has
    // advanced.
    EXPECT_EQ(w.Update(), kTextFieldEntered);
    source_.pads.trigger[0] = 0;
    // The previous Update set the state back to editing after returning it; the text is not
    // touched by that.
    EXPECT_EQ(w.Update(), kTextFieldEditing);
    EXPECT_EQ(w.GetText(), "Zo\xC3\xAB \xF0\x9F\xA5\x8A");
}

TEST_F(WindowFieldTest, EditingKeysAndTheMaximumShapeTheText) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"ab", 4);
    // The field goes from "ab" to "abcd", then with the caret before "d" to "abd" and to "abXd".
    // No button is pressed: the return character makes the movie decide.
    Type(u"cdef");                                    // only "cd" fits
    ui->HandleKeyMessage(GFx::kKeyDownMessage, 37);   // caret before "d"
    Type(u"\b");                                      // deletes "c"
    Type(u"X\r");                                     // return decides
    EXPECT_EQ(w.Update(), kTextFieldEntered);
    EXPECT_EQ(w.GetText(), "abXd");
}

TEST_F(WindowFieldTest, AbortEmptiesAnEarlierText) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"", 8);
    Type(u"kept");
    source_.pads.trigger[0] = 0x40;
    EXPECT_EQ(w.Update(), kTextFieldEntered);
    EXPECT_EQ(w.GetText(), "kept");
    // Called directly in the movie's place. The first argument is not looked at, but it has to be
    // there, since exactly three are taken.
    w.OnCallBack({"input_text_field", "ABORT", ""});
    // With the button still set, the next Update would send "DECIDE" again, and the movie's answer
    // could replace the cancelled state.
    source_.pads.trigger[0] = 0;
    EXPECT_EQ(w.Update(), kTextFieldCancelled);
    EXPECT_EQ(w.GetText(), "");
    EXPECT_EQ(w.Update(), kTextFieldEditing);
}

TEST_F(WindowFieldTest, TheWindowKeepsTheMaximumWhateverTheMovieSends) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"", 3);
    // Five characters against a maximum of 3: the text becomes ten bytes of UTF-8 and is cut after
    // the sixth. The window shortens a long text, where the gamepad entry refuses it.
    w.OnCallBack({"x", "DECIDE", GFx::Value::Wide(u"\u00E9\u00E9\u00E9\u00E9\u00E9")});
    EXPECT_EQ(w.Update(), kTextFieldEntered);
    EXPECT_EQ(w.GetText(), "\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(WindowFieldTest, CallbacksOfOtherShapesAreIgnored) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"", 8);
    // The first three fail on the count and the fourth on the message's type. The fifth is a valid
    // "DECIDE" whose text is a number, turned away before text or state is written. The last has
    // the right shape but a message that matches neither word.
    const GFx::ValueArray shapes[] = {
        {},
        {"x", "DECIDE"},
        {"x", "DECIDE", "t", "more"},
        {"x", GFx::Value::Number(1), "t"},
        {"x", "DECIDE", GFx::Value::Number(5)},
        {"x", "OTHER", "t"},
    };
    for (const GFx::ValueArray& args : shapes) {
        EXPECT_EQ(w.OnCallBack(args).GetString(), "");
        // One window takes all the shapes in turn, so a state or text left by one of them would
        // also show in the next.
        EXPECT_EQ(w.Update(), kTextFieldEditing);
        EXPECT_EQ(w.GetText(), "");
    }
}

TEST_F(WindowFieldTest, WithoutAMovieUpdateAnswersMinusOne) {
    WriteArchive("this is not lua (");
    InputTextFieldWindow w;
    // OpenWindow is not used because it insists on a valid movie. The archive itself loads; it is
    // the script that makes no movie.
    w.LoadResources(u"", 8);
    for (int i = 0; i < 2000000 && !w.IsLoaded(); ++i) std::this_thread::yield();
    w.Open();
    EXPECT_FALSE(w.GetMovie().IsValid());
    EXPECT_EQ(w.Update(), kTextFieldNoMovie);
    // A window that was never loaded or opened holds an empty handle and gives the same answer.
    InputTextFieldWindow never;
    EXPECT_EQ(never.Update(), kTextFieldNoMovie);
}

TEST_F(WindowFieldTest, ClosingStopsTheKeyboard) {
    WriteArchive(script_);
    InputTextFieldWindow w;
    OpenWindow(w, u"", 8);
    w.Close();
    // The manager keeps a pointer to the window's handle, so Close has to take it out of the list
    // before the handle is reset.
    EXPECT_TRUE(ui->GetUiSystem()->keyTargets.empty());
    EXPECT_EQ(w.Update(), kTextFieldNoMovie);
}

}  // namespace
}  // namespace Prelk::GameEvents
