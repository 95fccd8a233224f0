/*
 * Drives the dialog service frame by frame against scripted movies and a scripted pad source, and
 * checks handles, states, results, input layers and the calls the movies receive. A typical case
 * opens a dialog, runs one frame to make its window, ends the opening by hand with FinishOpening,
 * and then presses buttons or calls the window's callbacks directly. Direct calls split steps that
 * the scripted movie runs together, such as an answer and the end of its animation. Cases in a
 * loop end with Reset, so that each starts without a window. The two kind tests need no service:
 * they check the functions that map flag bits to movies, input masks and sound cues.
 */
#include "ui/message_box_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/pad_types.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::FinishOpening;
using WS = MessageBoxWindowState;

// The service keeps a plain pointer to the resource inside the movies member, so the movies must
// be declared before it: members are built in order and destroyed in reverse.
class MessageBoxUtilTest : public ::testing::Test {
protected:
    // The handle counter is process-wide, so without the reset the expected handle numbers would
    // depend on which tests ran before.
    void SetUp() override {
        MessageBoxUtil::ResetHandleCounter();
        Game::SetPadQuerySource(&source_);
    }
    // The global pointer must not outlive the fixture's own pad source.
    void TearDown() override { Game::SetPadQuerySource(nullptr); }

    // One frame of the service with player 1 newly pressing `buttons` (directions repeat).
    void Frame(uint32_t buttons = 0) {
        // The mask keeps the low four bits for the repeat state: 0x40 gives a trigger of 0x40 and
        // a repeat of 0. Both are cleared after the Update, so a press lasts for one frame.
        source_.pads.trigger[0] = buttons;
        source_.pads.repeat[0] = buttons & 0xF;
        box_.Update();
        source_.pads.trigger[0] = 0;
        source_.pads.repeat[0] = 0;
    }
    uint32_t Layer() { return source_.pads.GetInputLayer(); }
    // Invokes the window movie received, by name.
    std::vector<std::vector<std::string>> Calls(const char* name) {
        // Needs an existing window, so call it after a Frame that made one and before Reset.
        // Arguments come back in their logged form, with strings still in quotes.
        std::vector<std::vector<std::string>> out;
        const auto* log = box_.GetWindow()->GetWindowMovie()->GetCallLog();
        if (log == nullptr) return out;
        for (const auto& e : *log)
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) out.push_back(e.args);
        return out;
    }
    // The text the window movie shows for an id (its own translation table).
    std::u16string Translated(const char* id, bool* html = nullptr) {
        // Returns "-" when the table has no entry, which tells a missing id from an empty text;
        // the html flag is then left untouched. The key is widened char by char, which suits the
        // plain ASCII ids used here.
        std::u16string out;
        bool isHtml = false;
        GFx::MovieRecord* record = box_.GetWindow()->GetWindowMovie()->GetRecord();
        std::u16string key(id, id + std::char_traits<char>::length(id));
        if (record == nullptr || !record->translator.Translate(key, &out, &isHtml)) return u"-";
        if (html != nullptr) *html = isHtml;
        return out;
    }

    Game::Testing::ScriptedSource source_;
    Testing::DialogMovies movies_;
    // The layer -16 reads as 0xFFFFFFF0 in the layer checks of these tests.
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
};

TEST_F(MessageBoxUtilTest, HandlesCountAcrossEveryServiceAndAWindowComesAtTheNextUpdate) {
    // Two more services on layer 0 share the counter, and their requests show that the last one to
    // ask holds the input layer.
    MessageBoxUtil overlay(movies_.GetResource(), 0, 4096);
    MessageBoxUtil scene(movies_.GetResource(), 0, 255);
    const int32_t first = box_.Open(MessageBoxFlags::Ok, "ID_DLG_0001");
    EXPECT_EQ(first, 1);
    // Taking input happens at Open: the layers compare unsigned, so -16 lets only the dialogs
    // (and layer 0 services) read the pads.
    EXPECT_EQ(Layer(), 0xFFFFFFF0u);
    EXPECT_EQ(overlay.Open(MessageBoxFlags::Ok, "ID_DLG_0002"), 2);
    EXPECT_EQ(scene.OpenText(MessageBoxFlags::Ok, u"text"), 3);
    // Not made yet: not active, and the current handle is still none.
    EXPECT_FALSE(box_.IsActive(first));
    EXPECT_EQ(box_.GetCurrentHandle(), 0);
    EXPECT_EQ(box_.GetRequestHandle(), first);
    EXPECT_EQ(Layer(), 0u) << "the scene's service took it last";
    // Updates just the fixture's service; the other two keep their requests pending until their
    // Reset.
    Frame();
    EXPECT_TRUE(box_.IsActive(first));
    EXPECT_TRUE(box_.IsActive(0));
    EXPECT_FALSE(box_.IsActive(first + 1));
    EXPECT_EQ(box_.GetCurrentHandle(), first);
    EXPECT_EQ(box_.GetState(), MessageBoxState::Shown);
    EXPECT_EQ(box_.GetWindow()->GetState(), WS::Opening);
    EXPECT_FALSE(box_.IsWaitingInput(first));
    FinishOpening(box_);
    EXPECT_TRUE(box_.IsWaitingInput(first));
    // Neither service was ever updated, so this drops requests that never had a window.
    overlay.Reset();
    scene.Reset();
}

// Covers the whole way from a pad press through the movie script to the result. For "down, then
// decide" the cursor starts at 0, DOWN moves it to 1, and DECIDE at 1 calls onCancel, which gives
// result 1.
TEST_F(MessageBoxUtilTest, PadsAnswerThroughTheWindowMovie) {
    const struct {
        const char* what;
        uint32_t flags;
        int32_t cursor;
        std::vector<uint32_t> presses;
        int32_t result;  // -1: still waiting
    } cases[] = {
        {"yes on the cursor", MessageBoxFlags::YesNo, 0, {0x40}, 0},
        {"no on the cursor", MessageBoxFlags::YesNo, 1, {0x40}, 1},
        {"down, then decide", MessageBoxFlags::YesNo, 0, {Pad::Down, 0x40}, 1},
        {"up, then decide", MessageBoxFlags::YesNo, 1, {Pad::Up, 0x40}, 0},
        {"cancel says no", MessageBoxFlags::YesNo, 0, {0x80}, 1},
        {"other buttons do nothing", MessageBoxFlags::YesNo, 0, {Pad::Start, 0x10}, -1},
        {"an OK box", MessageBoxFlags::Ok, 0, {0x40}, 0},
        {"an OK box does not hear cancel", MessageBoxFlags::Ok, 0, {0x80}, -1},
        {"no buttons: never answered", MessageBoxFlags::NoMenu, 0, {0x40, 0x80}, -1},
    };
    for (const auto& c : cases) {
        const int32_t handle = box_.Open(c.flags, "ID_DLG_0002", c.cursor);
        // The press that opened it is no answer: the new window is not updated in its frame.
        Frame(0x40);
        EXPECT_EQ(box_.GetWindow()->GetState(), WS::Opening) << c.what;
        FinishOpening(box_);
        // The starting cursor must have reached the movie before the first press, or a case that
        // starts at 1 would be played from the script's own 0.
        ASSERT_EQ(Calls("SetItemIndex").size(), 1u) << c.what;
        // An answering press has to come last in its list: one more frame moves the service to
        // Closing, and a second drops the window and its result.
        for (uint32_t press : c.presses) Frame(press);
        EXPECT_EQ(box_.GetResult(handle), c.result) << c.what;
        // The script calls onEndAction together with the answer, so an answered box is already
        // inactive here.
        EXPECT_EQ(box_.IsActive(handle), c.result < 0) << c.what;
        // An unanswered box is still active; without this the next Open would go to Replacing, and
        // the window checked after one frame would be the old one.
        box_.Reset();
    }
}

TEST_F(MessageBoxUtilTest, AResultIsReadableFromTheClosingAnimationsEndUntilTheWindowIsDropped) {
    const int32_t handle = box_.Open(MessageBoxFlags::YesNo, "ID_DLG_0002");
    Frame();
    FinishOpening(box_);
    MessageBoxWindow* window = box_.GetWindow();
    // Called directly, not through a press, because the script would end the animation in the same
    // step and hide the gap between decision and result.
    window->OnOk();
    // The decision counts from the press, the result only once the closing animation ended.
    EXPECT_EQ(box_.GetDecision(handle), 0);
    EXPECT_EQ(box_.GetResult(handle), -1);
    EXPECT_TRUE(box_.IsActive(handle));
    // A later press changes nothing.
    window->OnCancel();
    EXPECT_EQ(box_.GetDecision(handle), 0);
    window->OnEndAction();
    EXPECT_EQ(box_.GetResult(handle), 0);
    EXPECT_FALSE(box_.IsActive(handle));
    EXPECT_EQ(Layer(), 0xFFFFFFF0u);
    // The first frame notices the finished window, and the second drops it and frees the input
    // layer.
    Frame();
    EXPECT_EQ(box_.GetState(), MessageBoxState::Closing);
    EXPECT_EQ(box_.GetResult(handle), 0);
    Frame();
    EXPECT_EQ(box_.GetState(), MessageBoxState::Idle);
    EXPECT_EQ(box_.GetResult(handle), -1);
    EXPECT_EQ(box_.GetCurrentHandle(), 0);
    EXPECT_EQ(Layer(), Pad::kInputLayerFree);
}

TEST_F(MessageBoxUtilTest, ClosingAndReplacing) {
    // Close on a shown window: it closes without a result.
    const int32_t shown = box_.Open(MessageBoxFlags::YesNo, "ID_DLG_0002");
    Frame();
    FinishOpening(box_);
    // The window has handle 1, so 6 matches neither it nor the request, and 0 is turned away
    // first.
    box_.Close(shown + 5);
    box_.Close(0);
    Frame();
    EXPECT_EQ(box_.GetState(), MessageBoxState::Shown) << "other handles close nothing";
    box_.Close(shown);
    // One frame is enough to finish: Hide makes the script's Show(false) call onEndAction at once.
    // The service is then in Closing and still holds the window for the result check.
    Frame();
    EXPECT_EQ(box_.GetWindow()->GetState(), WS::Finished);
    EXPECT_EQ(box_.GetResult(shown), -1);

    // Close on a pending dialog drops it unseen and closes the window on screen too.
    const int32_t onScreen = box_.Open(MessageBoxFlags::Ok, "ID_DLG_0003");
    // The previous window is finished but not yet dropped. As it is inactive, the new one takes
    // its place in this frame without a Replacing step.
    Frame();
    FinishOpening(box_);
    const int32_t pending = box_.Open(MessageBoxFlags::Ok, "ID_DLG_0004");
    box_.Close(pending);
    EXPECT_EQ(box_.GetRequestHandle(), 0);
    // The first frame hides the visible window and the second drops it, although the closed handle
    // was that of the unseen dialog.
    Frame();
    Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), 0) << onScreen;
    EXPECT_EQ(box_.GetState(), MessageBoxState::Idle);

    // Open over a shown box: the old one closes with its animation, then the new one opens.
    const int32_t old = box_.Open(MessageBoxFlags::Ok, "ID_DLG_0005");
    Frame();
    FinishOpening(box_);
    const int32_t next = box_.Open(MessageBoxFlags::YesNo, "ID_DLG_0006");
    box_.GetWindow()->GetWindowMovie()->RemoveCallback("onEndAction");  // a slow animation
    // With the callback removed, Hide cannot finish the old window, so Replacing lasts until
    // OnEndAction is called by hand.
    Frame();
    EXPECT_EQ(box_.GetState(), MessageBoxState::Replacing);
    EXPECT_EQ(box_.GetCurrentHandle(), old);
    Frame();
    EXPECT_EQ(box_.GetState(), MessageBoxState::Replacing) << "waits for the animation";
    box_.GetWindow()->OnEndAction();
    Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), next);
    EXPECT_EQ(box_.GetResult(old), -1);
    EXPECT_EQ(box_.GetShownTextId(), "ID_DLG_0006");
}

TEST_F(MessageBoxUtilTest, AnInvisibleDialogHoldsTheInputUntilClosed) {
    const int32_t handle =
        box_.Open(MessageBoxFlags::NoWindow | MessageBoxFlags::NoBackground, "ID_DLG_0007");
    // With no movie to hear the presses, four frames of the decide button leave the dialog
    // unanswered.
    for (int i = 0; i < 4; ++i) Frame(0x40);
    EXPECT_FALSE(box_.GetWindow()->GetWindowMovie()->IsValid());
    EXPECT_FALSE(box_.GetWindow()->GetBackgroundMovie()->IsValid());
    EXPECT_TRUE(box_.IsActive(handle));
    EXPECT_TRUE(box_.HasMenuWindow());
    EXPECT_EQ(Layer(), 0xFFFFFFF0u);
    box_.CloseCurrent();
    Frame();
    EXPECT_EQ(box_.GetWindow()->GetState(), WS::Finished) << "no movie: finished at once";
    Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), 0);
    EXPECT_EQ(Layer(), Pad::kInputLayerFree);

    // Without taking input the pads stay free while it shows.
    box_.Open(MessageBoxFlags::NoMenu, "ID_DLG_0008", 0, 0, 0);
    // Making a window with takeInput 0 sets the free layer explicitly.
    Frame();
    EXPECT_EQ(Layer(), Pad::kInputLayerFree);
    EXPECT_FALSE(box_.HasMenuWindow());
}

TEST_F(MessageBoxUtilTest, TheWindowsTextsComeFromThePatchThenTheMainTable) {
    movies_.Text(movies_.Main(), "ID_DLG_0100", u"main text");
    movies_.Text(movies_.Patch(), "ID_DLG_0100", u"patched text");
    movies_.Text(movies_.Main(), "ID_DLG_0101", u"only <img src='img://ICON'> main");
    // Six tags, two more than a dialog accepts, to show where the substitution stops.
    movies_.Text(movies_.Main(), "ID_DLG_0102", u"Hello %N and %O, %a %b %c %d");
    const struct {
        const char* id;
        std::u16string shown;
        bool html;
    } cases[] = {
        {"ID_DLG_0100", u"patched text", false},
        {"ID_DLG_0101", u"only <img src='img://ICON'> main", true},
        {"ID_DLG_0999", u"-", false},  // in neither table: left out
    };
    for (const auto& c : cases) {
        box_.Open(MessageBoxFlags::YesNo, c.id);
        Frame();
        bool html = false;
        EXPECT_EQ(Translated(c.id, &html), c.shown) << c.id;
        EXPECT_EQ(html, c.html) << c.id;
        EXPECT_EQ(Translated("ID_DLG_4000"), u"YES");
        EXPECT_EQ(Translated("ID_DLG_CANCEL"), u"CANCEL");
        FinishOpening(box_);
        // The movie is told the id; it shows the table's text behind it.
        EXPECT_EQ(Calls("SetText"), (std::vector<std::vector<std::string>>{
                                        {std::string("\"") + c.id + "\""}}));
        box_.Reset();
    }

    // Tags: the strings are copied at Open, and at most four pairs are used.
    {
        std::vector<std::u16string> strings = {u"%N", u"Ann", u"%O", u"Bo", u"%a", u"1",
                                               u"%b", u"2",   u"%c", u"3",  u"%d", u"4"};
        // The pairs point into the strings above, which must not be resized while the pairs are in
        // use.
        std::vector<MessageBoxTag> tags;
        for (size_t i = 0; i < strings.size(); i += 2)
            tags.push_back({strings[i].c_str(), strings[i + 1].c_str()});
        tags.push_back({});
        box_.Open(MessageBoxFlags::Ok, "ID_DLG_0102", 0, 0, 1, tags.data());
        // Overwrites the caller's strings in place before the window is made. Had the service kept
        // the pointers, the text would show no "Ann" or "Bo".
        for (std::u16string& s : strings) s.assign(s.size(), u'#');
    }
    Frame();
    // The first four pairs, %N, %O, %a and %b, are replaced; %c and %d are the fifth and sixth and
    // stay as written.
    EXPECT_EQ(Translated("ID_DLG_0102"), u"Hello Ann and Bo, 1 2 %c %d");
    box_.Reset();
}

// A position with y left at -1 is not sent to the movie, while 0, 0 is a real position and is.
TEST_F(MessageBoxUtilTest, TextsPositionsAndCursorReachTheMovie) {
    const struct {
        const char* what;
        bool text;
        int16_t x, y;
        size_t positions;
    } cases[] = {
        {"default position", false, -1, -1, 0},
        {"x only", false, 10, -1, 0},
        {"at 0, 0", false, 0, 0, 1},
        {"a literal text", true, 40, 50, 1},
    };
    for (const auto& c : cases) {
        if (c.text)
            box_.OpenText(MessageBoxFlags::YesNo, u"literal", 1, 0, 1, c.x, c.y);
        else
            box_.Open(MessageBoxFlags::YesNo, "ID_DLG_0200", 1, 0, 1, nullptr, c.x, c.y);
        Frame();
        FinishOpening(box_);
        EXPECT_EQ(Calls("SetPosition").size(), c.positions) << c.what;
        EXPECT_EQ(Calls("SetItemIndex").size(), 1u) << c.what;
        const auto text = Calls("SetText");
        ASSERT_EQ(text.size(), 1u) << c.what;
        // The log tells the two ways apart: a literal text arrives as a wide string with an L
        // prefix, an id as a narrow one.
        EXPECT_EQ(text[0][0], c.text ? "L\"literal\"" : "\"ID_DLG_0200\"") << c.what;
        EXPECT_EQ(box_.GetShownTextId(), c.text ? "" : "ID_DLG_0200") << c.what;
        box_.Reset();
    }
    // An empty text is an empty text id.
    box_.OpenText(MessageBoxFlags::Ok, u"");
    // CreateWindow takes the text path for a non-empty text, so this dialog is made through the id
    // path with an empty id.
    Frame();
    EXPECT_TRUE(box_.GetWindow()->GetText().empty());
    EXPECT_TRUE(box_.GetWindow()->GetTextId().empty());
    box_.Reset();
}

// Combined bits show the order: 0x42 holds Ok and OkInfo, and Ok wins. The sound bits in 0x9001 do
// not change the kind, and 0x4000 has no kind bit, so it yields no movie and no buttons.
TEST(MessageBoxKindTest, TheFirstKindBitDecidesTheMovieAndItsButtons) {
    const struct {
        uint32_t flags;
        const char* movie;
        uint32_t mask;
    } cases[] = {
        {0x1, "msg_box_yesno.gfx", 0xC3},
        {0x2, "msg_box_ok.gfx", 0x80},
        {0x4, "msg_box_nomenu.gfx", 0},
        {0x8, "msg_box_nomenu_error.gfx", 0},
        {0x10, nullptr, 0},
        {0x20, "msg_box_noicon.gfx", 0},
        {0x40, "msg_box_ok_info.gfx", 0x80},
        {0x80, "msg_box_nomenu_cancel.gfx", 0x80},
        {0x42, "msg_box_ok.gfx", 0x80},
        {0x9001, "msg_box_yesno.gfx", 0xC3},
        {0x2010, nullptr, 0},
        {0x4000, nullptr, 0},
    };
    for (const auto& c : cases) {
        const MessageBoxKind kind = GetMessageBoxKind(c.flags, 0x80);
        // EXPECT_STREQ accepts null pointers and treats two of them as equal, which the cases
        // without a movie rely on.
        EXPECT_STREQ(kind.movie, c.movie) << std::hex << c.flags;
        EXPECT_EQ(kind.inputMask, c.mask) << std::hex << c.flags;
    }
}

// A cue of -1 means no sound. 0xA001 sets both NoDecideSound and AltDecideSound, and silence wins;
// 0x1040 silences the opening cue that 0x40 alone would give.
TEST(MessageBoxKindTest, CallbackSounds) {
    const struct {
        uint32_t flags;
        const char* callback;
        int32_t cue;
    } cases[] = {
        {0x1, "onOK", 20},         {0x8001, "onOK", 2},        {0x2001, "onOK", -1},
        {0xA001, "onOK", -1},      {0x1, "onCancel", 22},      {0x2001, "onCancel", -1},
        {0x1, "onCreated", 4},     {0x40, "onCreated", 7},     {0x1040, "onCreated", -1},
        {0x4, "onCreated", 4},     {0x1, "onMoveCursor", 5},   {0x1, "onEndAction", -1},
        {0x1, "onPostReset", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxCallbackCue(c.flags, c.callback), c.cue)
            << std::hex << c.flags << " " << c.callback;
}

// Callbacks are called in the wrong states on purpose: an answer during the opening is ignored,
// and nothing after Finished changes the state or the result.
TEST_F(MessageBoxUtilTest, CallbacksAStateDoesNotTakeDoNothing) {
    const int32_t handle = box_.Open(MessageBoxFlags::YesNo, "ID_DLG_0002");
    Frame();
    MessageBoxWindow* window = box_.GetWindow();
    window->OnOk();  // still opening: no answer yet
    EXPECT_EQ(window->GetState(), WS::Opening);
    EXPECT_EQ(box_.GetDecision(handle), -1);
    // The same callback ends the opening and the closing; in Opening it leads to Waiting, so a
    // repeat must not be taken for the end of a closing.
    window->OnEndAction();
    EXPECT_EQ(window->GetState(), WS::Waiting);
    window->OnEndAction();  // a second end of the opening changes nothing
    EXPECT_EQ(window->GetState(), WS::Waiting);
    // Hide keeps no decision: the window finishes with -1.
    window->Hide();
    EXPECT_EQ(window->GetState(), WS::Finished);  // the test movie ends its animation at once
    EXPECT_EQ(window->GetResult(), -1);
    window->OnEndAction();
    window->OnCancel();
    EXPECT_EQ(window->GetResult(), -1);
    EXPECT_EQ(window->GetState(), WS::Finished);
}

}  // namespace
}  // namespace Prelk::GameEvents
