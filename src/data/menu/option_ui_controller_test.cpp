// The controller options page over a real pad system (scripted keyboards and XInput pads): the
// rows it lists, the key assignment with its conflicts and dialogs, restoring defaults, leaving
// only with a complete layout, and the hand-over of the working list at destruction.
#include "data/menu/option_ui_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>

#include "data/menu/menu_hooks.h"
#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "input/key_config.h"
#include "input/key_text_table.h"
#include "input/pad_world_test_support.h"
#include "platform/afx_system.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {
namespace {

// A controller movie that notes the rows it is sent and goes inactive on "CANCEL".
constexpr const char* kControllerMovie = R"(
stage(1280, 720, 60)
active = true
state = 'RUNNING'
code = ''
calls = ''
names = {}
values = {}
local function note(s) calls = calls .. s .. ';' end
function SetTitle(t) note('SetTitle ' .. tostring(t)) end
function SetItemValue(r, t) values[r] = t end
function SetItemName(r, t) names[r] = t end
function SetCursorIndex(r) note('SetCursorIndex ' .. tostring(r)) end
function GetActivity() return active end
function HasWndFadein() return true end
function enterExit() note('enterExit') end
function SwitchActivity() note('SwitchActivity') active = true end
function GetState() return state end
function GetExitCode() return code end
function Input(k) if k == 'CANCEL' then active = false end end
function Go(s, c) state = s code = c end
function Name(r) return names[r] or '' end
function Value(r) return values[r] or '' end
function Calls() local c = calls calls = '' return c end
)";

// The pad system with the players' newly pressed words set by the test; devices, bindings and
// the managers' keys and buttons stay real.
class TestPads final : public Pad::System {
public:
    using Pad::System::System;
    // Only the menu words are faked. A press given through this array never reaches the scripted
    // devices, so the A that starts an assignment cannot itself be taken as the key or button to
    // assign.
    uint32_t GetTrigger(int player) override {
        return player == 0 || player == 1 ? trigger[player] : 0;
    }
    // Indexed by player. Step fills both words before the page updates and clears them afterwards,
    // so a press lasts exactly one page update.
    uint32_t trigger[2] = {};
};

// Answers the pad queries with the test's own pad system. Start, or a test that builds its pads
// itself, must set the pointer before registering the source.
struct Source final : Game::PadQuerySource {
    Pad::ISystem* GetPadSystem() override { return pads; }
    int32_t GetActivePad() override { return 0; }
    bool IsOverlayActive() override { return false; }
    Pad::ISystem* pads = nullptr;
};

// These two pointers sit at namespace scope because the hooks get lambdas without captures, which
// cannot reach the fixture. SetUp points them at the running test's members and TearDown clears
// them before those members die.
MessageBoxUtil* dialogBox = nullptr;
Game::OptionData* rootOptions = nullptr;

class OptionControllerTest : public Prelk::Testing::PadWorldTest {
protected:
    void SetUp() override {
        MessageBoxUtil::ResetHandleCounter();
        // The block counter belongs to the process, not to a page. A count left by an earlier test
        // would make this test's first list input go unheard.
        OptionUIController::ResetCursorBlock();
        // Starts from the waiting value, so a resume request found later can only have been made
        // during the test.
        Game::FightRequestPause = Game::kFightRequestWaiting;
        root_.CreateSettings();
        working_.CreateSettings();
        rootOptions = &root_;
        Game::SetRootOptionDataSource([] { return rootOptions; });
        dialogBox = &box_;
        Game::Menu::MenuHooks hooks;
        hooks.getRootDialogs = [] { return dialogBox; };
        Game::Menu::SetMenuHooks(hooks);
        // With a frame time of 1/60 second the 15-second assignment limit lasts 15 * 60 = 900
        // updates, the number the time limit test counts.
        if (Afx::System* system = Afx::System::GetInstance())
            system->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    }
    // page_ may still be alive here, as it goes only with the fixture's members. Tests that check
    // the hand-over therefore destroy it in their own body, while the pad query source is still
    // set.
    void TearDown() override {
        Game::Menu::SetMenuHooks({});
        Game::SetRootOptionDataSource(nullptr);
        Game::SetPadQuerySource(nullptr);
        rootOptions = nullptr;
        dialogBox = nullptr;
    }
    // Keyboards (the shared one gives two devices) and `xinput` XInput pads.
    void Start(int xinput = 0) {
        keyboard_ = PlugKeyboard(1);
        for (int u = 0; u < xinput; ++u) {
            WinInput::XInputPlug(static_cast<uint32_t>(u));
            SetPad(static_cast<uint32_t>(u), 0);
        }
        // With one shared keyboard, devices 0 and 1 are both keyboards and the first XInput pad is
        // device 2. The tests rely on these indices.
        inputHost.config["SYSTEM/MultipleKeyboards"] = "OFF";
        Eva::EmDirectInput::GetInstance()->Create(Window());
        gamepads = std::make_unique<Eva::EmGamepadManager>();
        keyboards = std::make_unique<Eva::EmKeyboardManager>();
        gamepads->Initialize();
        keyboards->Initialize();
        keyboards->SetEnabled(1);
        auto pads = std::make_unique<TestPads>(gamepads.get(), keyboards.get());
        // The fixture owns the system through a base class pointer, so this typed one is kept for
        // the trigger words. It owns nothing and must be renewed whenever pad is replaced.
        pads_ = pads.get();
        pad = std::move(pads);
        pad->SetHost(&host);
        pad->SetTestInput(&test);
        pad->Initialize();
        source_.pads = pad.get();
        Game::SetPadQuerySource(&source_);
        // The XInput pads are seen connected from their first poll on.
        Frame();
    }
    // Frames until a closing dialog is gone and the page has its list input again.
    void Settle() {
        // The bound of 10 turns a page stuck on its dialogs into a failed state check in the
        // caller instead of an endless loop.
        for (int i = 0; i < 10 && page_->GetState() == OptionUIController::kStateWaitDialogs; ++i)
            Step();
    }
    // Null options are replaced by working_, so this helper never makes a pause mode page; a test
    // that wants one has to call the constructor itself.
    OptionUIController& MakePage(Game::OptionData* options = nullptr, int32_t player = 0) {
        page_ = std::make_unique<OptionUIController>(options != nullptr ? options : &working_,
                                                     player);
        GFx::FileTableHandle files;
        GFx::FileTable::Create(&files);
        files->SetName("ui\\option\\t");
        files->AddFile("option_controller.gfx", kControllerMovie,
                       static_cast<uint32_t>(std::char_traits<char>::length(kControllerMovie)));
        GFx::TranslationHandle texts;
        GFx::TranslationDesc::Create(&texts);
        EXPECT_TRUE(page_->CreateMovies(files, texts));
        // Start and a single update take the page from its new state to idle, where it accepts
        // list input. Each test begins from there.
        page_->Start();
        Step();
        EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle);
        return *page_;
    }
    // One frame: devices, pad system, dialogs, then the page.
    void Step(uint32_t trigger0 = 0, uint32_t trigger1 = 0) {
        // The order matters: devices are polled first, then the menu words are set, and the
        // dialogs advance before the page, so the page sees an answer in the same frame.
        // FinishOpening spares the tests the opening of a dialog window.
        Frame();
        pads_->trigger[0] = trigger0;
        pads_->trigger[1] = trigger1;
        box_.Update();
        Testing::FinishOpening(box_);
        page_->Update();
        page_->PostUpdate();
        pads_->trigger[0] = pads_->trigger[1] = 0;
    }
    // Without the quiet updates after it, a second press in a row would fall into the rest period
    // and be lost, and loops that count presses would miscount.
    void Press(uint32_t trigger0, uint32_t trigger1 = 0) {
        Step(trigger0, trigger1);
        // The list rests after a cursor move.
        for (int i = 0; i < OptionUIController::kCursorBlockUpdates; ++i) Step();
    }
    // Frames until the dialog asked last waits for its answer; its text id.
    std::string Asked() {
        // Waits on the newest request, since the assignment dialog may still be closing when the
        // question is asked. After 20 frames it gives up and returns whatever text is shown, which
        // the caller's comparison then rejects.
        for (int i = 0; i < 20 && !box_.IsWaitingInput(box_.GetRequestHandle()); ++i) Step();
        return box_.GetShownTextId();
    }
    // 0 presses OK, which the page takes as yes; any other value cancels. OnEndAction then reports
    // the window's closing as finished, and the four updates let the page act on the answer.
    void Answer(int32_t answer) {
        Asked();
        MessageBoxWindow* window = box_.GetWindow();
        ASSERT_NE(window, nullptr);
        if (answer == 0)
            window->OnOk();
        else
            window->OnCancel();
        window->OnEndAction();
        for (int i = 0; i < 4; ++i) Step();
    }
    // Device index `index` of the list chosen with left/right.
    void ShowDevice(int32_t index) {
        // Only Right is pressed, so reaching a lower index depends on the list wrapping round:
        // with three devices, going from 1 to 0 passes through 2.
        for (int i = 0; i < 20 && page_->GetDevice() != index; ++i) Press(Pad::Right);
        ASSERT_EQ(page_->GetDevice(), index);
    }
    // The key is down for one frame and up for the next, so typing the same key again counts as a
    // new press. The page updates twice in the process.
    void TypeKey(uint16_t vk) {
        Key(keyboard_, vk, true);
        Step();
        Key(keyboard_, vk, false);
        Step();
    }
    // Reads back what the page last sent for row r. The movie answers an empty text for a row that
    // was never set, so an empty result alone does not prove that the page cleared it.
    std::string Row(const char* what, int r) {
        GFx::Value out;
        page_->GetMovie()->Invoke(what, {GFx::Value::Number(r)}, &out);
        return out.GetString();
    }
    // Reading the log also empties it, so a search covers only the calls made since the previous
    // read.
    std::string Calls() {
        GFx::Value out;
        page_->GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    // The page's working list, as opposed to the live list behind GetDeviceBindings. n is a
    // record, not a device: keyboard 1 and XInput pad 1 share record 0. The result is a reference,
    // so tests can change a layout behind the page's back.
    Pad::DeviceBindings& Working(int n) { return pad->GetSpareBindingsList()[n]; }
    // The cursor on function f.
    void CursorTo(int f) {
        while (page_->GetCursor() < f) Press(Pad::Down);
    }

    // Declaration order counts here: box_ is built from movies_, and page_ comes last so that it
    // is destroyed first, while the dialogs, option data and query source it may use still exist.
    Testing::DialogMovies movies_;
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
    Game::OptionData root_;
    Game::OptionData working_;
    Source source_;
    TestPads* pads_ = nullptr;
    WinInput::RawDeviceHandle keyboard_{};
    std::unique_ptr<OptionUIController> page_;
};

TEST_F(OptionControllerTest, TheFunctionTableHoldsItsMasksAndTheRequiredOnes) {
    // Some battle masks are combinations of single buttons: 1072 is 16 + 32 + 1024 and 2240 is 64
    // + 128 + 2048. Setting or clearing one of them must not be confused with its single bits.
    const uint32_t masks[] = {1,    2,    4,   8,    4096, 8192, 16,  32,  1024,   1072,
                              64,   128,  2048, 2240, 80,   160,  3072, 176, 131072, 262144};
    // The combinations at 9 and 13 have menu bits of their own, 256 and 512, instead of a sum.
    // From index 14 on a function has no menu bit at all.
    const uint32_t menu[] = {1, 2, 4, 8, 4096, 8192, 16, 32, 1024, 256,
                             64, 128, 2048, 512, 0, 0, 0, 0, 0, 0};
    for (int f = 0; f < kControllerFunctionCountLatest; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(kControllerFunctions[f].mask, masks[f]);
        EXPECT_EQ(kControllerFunctions[f].menuMask, menu[f]);
        EXPECT_EQ(kControllerFunctions[f].required, IsRequiredControllerMask(masks[f]));
    }
    // Index 17 is the first of the three functions that are listed only with the latest edition.
    EXPECT_STREQ(kControllerFunctions[17].textId, "ID_OPT_3P_3K");
    EXPECT_EQ(ControllerKeyName("KEY_ID_KEY_RETURN"), "ID_KEY_RETURN");
    EXPECT_EQ(ControllerKeyName("KEY_"), "KEY_") << "nothing is left to show";
    EXPECT_EQ(ControllerKeyName("ID_OPT_NONE"), "ID_OPT_NONE");
    EXPECT_EQ(ControllerKeyName(nullptr), "");
}

TEST_F(OptionControllerTest, TheSecondListPageShowsTheRemainingFunctionsAndEmptyRows) {
    // The first page takes 11 functions, which leaves 17 - 11 = 6 rows filled on the second, or 20
    // - 11 = 9 with the latest edition.
    const struct {
        bool latest;
        int filled;
    } cases[] = {{false, 6}, {true, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest);
        Game::OptionDLC2Setting flags = *root_.GetEditionFlags();
        flags.SetFlagByte(c.latest ? 0 : Game::OptionDLC2Setting::kLatestEditionOff);
        root_.SetEditionFlags(flags);
        // The pad system is built in the first round only. The function count belongs to the page,
        // so a new page made after the flags change is enough.
        if (pad == nullptr) Start();
        MakePage();
        ASSERT_EQ(page_->GetFunctionCount(), c.latest ? 20 : 17);
        EXPECT_EQ(Row("Name", 0), "ID_OPT_UP_UP");
        EXPECT_EQ(Row("Value", 0), "ID_KEY_UP") << "keyboard 1's up arrow";
        CursorTo(11);
        // Function 11 is 11 / 11 = page 1 and 11 % 11 = row 0, hence the cursor index 0 looked for
        // in the log.
        EXPECT_EQ(page_->GetListPage(), 1);
        EXPECT_NE(Calls().find("SetCursorIndex 0"), std::string::npos);
        for (int r = 0; r < kControllerRows; ++r) {
            SCOPED_TRACE(r);
            if (r < c.filled) {
                EXPECT_EQ(Row("Name", r), kControllerFunctions[11 + r].textId);
            } else {
                // Page 0 filled all 11 rows before, so empty texts here show that the page
                // overwrote the old ones and did not merely skip the rows.
                EXPECT_EQ(Row("Name", r), "");
                EXPECT_EQ(Row("Value", r), "");
            }
        }
        // Down at the last function stays there; up past row 0 of page 1 goes back to page 0.
        for (int i = 0; i < 12; ++i) Press(Pad::Down);
        // Twelve presses from function 11 would reach 23, past the last index in both cases (16
        // and 19), so the stop at the end is really tested.
        EXPECT_EQ(page_->GetCursor(), page_->GetFunctionCount() - 1);
        while (page_->GetCursor() > 10) Press(Pad::Up);
        EXPECT_EQ(page_->GetListPage(), 0);
        page_.reset();
    }
}

TEST_F(OptionControllerTest, KeyNamesFollowTheDeviceKindAndOnlyKeyboardsAndXInputMarkMissing) {
    Start(1);
    MakePage();
    ASSERT_EQ(pad->GetDeviceKindAt(2), Pad::kPadKindXInput);
    // Keyboard 1 and XInput pad 1 share record 0. Take light punch away from both: both mark
    // it missing.
    ASSERT_EQ(pad->GetDeviceIndexAt(2), 0);
    // Keyboard entries hold a function mask and its key, so the function loses its key by setting
    // the key to 0. The mask stays in the entry.
    for (auto& k : Working(0).battleKeys)
        if (k.mask == 16) k.key = 0;
    // Pad tables work the other way round: the index is the button and the value the function
    // mask, so the entry itself is zeroed.
    for (auto& b : Working(0).battleButtons)
        if (b == 16) b = 0;
    // The change was made behind the page's back. Switching to another device and back makes it
    // list the rows again.
    ShowDevice(1);
    ShowDevice(0);
    // The "@*" at the end of the name is the mark for a required function without a key.
    EXPECT_EQ(Row("Name", 6), "ID_OPT_LP_TITLE@*");
    EXPECT_EQ(Row("Value", 6), "ID_OPT_NONE");
    EXPECT_EQ(Row("Name", 7), "ID_OPT_MP_ICON") << "not required";
    ShowDevice(2);
    EXPECT_EQ(Row("Name", 6), "ID_OPT_LP_TITLE@*");
    // The pad's up is its stick's first direction (entry 4), not the d-pad entry 0.
    EXPECT_EQ(Row("Value", 0), ControllerKeyName(pad->GetKeyTextId(256 + 4)));
}

TEST_F(OptionControllerTest, AKeyOfTheOtherSharedRecordAsksAndYesMovesIt) {
    Start();
    MakePage();
    // Record 1 holds 'F' (0x46) for up; record 0 takes it for up as well.
    ASSERT_EQ(Working(1).FindBattleKey(1), 0x46u);
    // The rounds build on each other, so the refusal must come first: it leaves both records as
    // they were, F still belongs to record 1, and the second round can ask again. Yes then gives F
    // to record 0 and leaves record 1's up with key 0, meaning none.
    const struct {
        int answer;
        uint32_t record0Up, record1Up;
    } cases[] = {{1, 0x26, 0x46}, {0, 0x46, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Press(Pad::A);
        ASSERT_EQ(page_->GetState(), OptionUIController::kStateWaitKey);
        TypeKey(0x46);
        ASSERT_EQ(page_->GetState(), OptionUIController::kStateReplace);
        EXPECT_EQ(Asked(), "ID_DLG_REPLACE_KEY");
        Answer(c.answer);
        Settle();
        EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle);
        EXPECT_EQ(Working(0).FindBattleKey(1), c.record0Up);
        EXPECT_EQ(Working(1).FindBattleKey(1), c.record1Up);
    }
    // A key no record uses is taken at once, and leaves the record's other function.
    Press(Pad::A);
    // 0x4B is the K key. It replaces the 0x46 which the round before gave to up.
    TypeKey(0x4B);
    Settle();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle);
    EXPECT_EQ(Working(0).FindBattleKey(1), 0x4Bu);
}

TEST_F(OptionControllerTest, RefusedKeysEscapeAndTheTimeLimitEndTheWait) {
    Start();
    MakePage();
    Press(Pad::A);
    EXPECT_EQ(box_.GetShownTextId(), "ID_DLG_ASSIGNKEY");
    TypeKey(112);  // F1 never becomes a binding
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateWaitKey);
    TypeKey(27);
    Settle();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle) << "Escape cancels";
    // Neither the refused key nor Escape touched the binding: up is still on the up arrow, 0x26.
    EXPECT_EQ(Working(0).FindBattleKey(1), 0x26u);
    Press(Pad::A);
    ASSERT_EQ(page_->GetState(), OptionUIController::kStateWaitKey);
    int frames = 0;
    // The bound lies well above the expected 900 updates, so a limit that never fires ends in a
    // failed check and not in a hang.
    while (page_->GetState() == OptionUIController::kStateWaitKey && frames < 2000) {
        Step();
        ++frames;
    }
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle);
    EXPECT_NEAR(frames, 15 * 60, 3) << "15 seconds at 60 updates";
    Settle();
}

TEST_F(OptionControllerTest, XInputDirectionsAreIgnoredAndAButtonOfAnotherFunctionAsks) {
    Start(1);
    MakePage();
    ShowDevice(2);
    CursorTo(6);  // light punch
    Press(Pad::A);
    ASSERT_EQ(page_->GetState(), OptionUIController::kStateWaitKey);
    // The pad's state is set directly because an assignment reads the real device; the scripted
    // menu words play no part in it.
    SetPad(0, 0x1);  // d-pad up
    Step();
    SetPad(0, 0);
    Step();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateWaitKey) << "a direction is ignored";
    // A button that carries another battle function asks first.
    int busy = -1;
    // Looks for a button that holds mask 32, a function other than the light punch (16) being
    // assigned. Starting at 4 skips the d-pad entries.
    for (int j = 4; j < 32 && busy < 0; ++j)
        if (Working(0).battleButtons[j] == 32) busy = j;
    ASSERT_GE(busy, 0);
    const uint32_t before = Working(0).battleButtons[busy];
    uint16_t xbutton = 0;
    // Finds which XInput button word produces bit busy by trying each single bit; after 0x8000 the
    // shift gives 0 and ends the loop. Frame is used instead of Step because the page is waiting
    // for a button and would take one of these trial presses as its answer.
    for (uint16_t b = 1; b != 0 && xbutton == 0; b = static_cast<uint16_t>(b << 1)) {
        SetPad(0, b);
        Frame();
        if (pad->GetPadTriggerBits(0) == (1u << busy)) xbutton = b;
        SetPad(0, 0);
        Frame();
    }
    ASSERT_NE(xbutton, 0);
    SetPad(0, xbutton);
    Step();
    SetPad(0, 0);
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateReplace);
    EXPECT_EQ(Working(0).battleButtons[busy], before) << "nothing changes before the answer";
    Answer(0);
    // The button's entry is replaced and not merged: it held 32 and now holds 16 alone, so the
    // other function has lost this button.
    EXPECT_EQ(Working(0).battleButtons[busy], 16u);
}

TEST_F(OptionControllerTest, RestoreDefaultsActsOnTheLiveListAtOnce) {
    Start();
    MakePage();
    Press(Pad::A);
    TypeKey(0x4B);
    Settle();
    ASSERT_EQ(Working(0).FindBattleKey(1), 0x4Bu);
    // The assignment above reached only the working list. Changing the live list by hand as well
    // makes both differ from the defaults, so each of the checks at the end can fail on its own.
    pad->GetDeviceBindings(0)->AssignBattleKey(0x4B, 1);
    Press(Pad::X);
    EXPECT_EQ(Asked(), "ID_DLG_RESTORE_TO_DEFAULT");
    Answer(0);
    EXPECT_EQ(Working(0).FindBattleKey(1), 0x26u);
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(1), 0x26u) << "the live list too";
}

TEST_F(OptionControllerTest, AnIncompleteLayoutRefusesLeavingAndIsNotSaved) {
    Start();
    MakePage();
    Working(0).AssignBattleKey(0, 16);  // light punch without a key
    for (auto& k : Working(0).battleKeys)
        if (k.mask == 16) k.key = 0;
    // The movie goes inactive on this input, and the page notices it at its next update; no cancel
    // button is pressed on a device.
    page_->GetMovie()->Invoke("Input", {GFx::Value("CANCEL")}, nullptr);
    Step();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIncomplete);
    EXPECT_EQ(Asked(), "ID_DLG_CONTROLLER_HAS_NONE_KEYS");
    // The movie has already gone inactive, so the page must switch it on again, or the player
    // would be left on a page that takes no input.
    EXPECT_NE(Calls().find("SwitchActivity"), std::string::npos);
    // The host must still read the page as running, otherwise it would leave with the incomplete
    // layout.
    EXPECT_EQ(page_->GetResult(), kOptionRunning);
    Answer(0);
    Settle();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle);
    // Destroyed anyway: the live list stays as it was, nothing is written.
    page_.reset();
    EXPECT_NE(pad->GetDeviceBindings(0)->FindBattleKey(16), 0u);
    EXPECT_TRUE(Pad::LoadKeyConfigFiles(Pad::KeyConfigFolder()).empty());
}

TEST_F(OptionControllerTest, ACompleteLayoutIsCopiedAndSavedAtDestruction) {
    Start();
    MakePage();
    Press(Pad::A);
    TypeKey(0x4B);
    Settle();
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(1), 0x26u) << "live until the page goes";
    page_->GetMovie()->Invoke("Input", {GFx::Value("CANCEL")}, nullptr);
    Step();
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateLeaving);
    EXPECT_EQ(page_->GetResult(), OptionUIController::kResultBack);
    // Plays the end of the movie's closing: a sleeping state with an exit code. Only then does the
    // result change from 13, leaving, to 8, closed.
    page_->GetMovie()->Invoke("Go", {GFx::Value("SLEEPING"), GFx::Value("BACKTO_MENU")}, nullptr);
    Step();
    EXPECT_EQ(page_->GetResult(), OptionUIController::kResultClosed);
    // Unloading comes before destruction, as in a host. The checks after it look for the
    // hand-over, which belongs to the destructor.
    page_->UnloadResources();
    page_.reset();
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(1), 0x4Bu);
    EXPECT_FALSE(Pad::LoadKeyConfigFiles(Pad::KeyConfigFolder()).empty());
}

TEST_F(OptionControllerTest, AFailedSaveIsLoggedWithTheFolderAndTheLiveListStays) {
    Start();
    MakePage();
    Press(Pad::A);
    TypeKey(0x4B);
    // A file where the folders should begin: nothing can be written below it.
    const std::string folder = Pad::KeyConfigFolder();
    // Everything before this folder name is the parent path; at - 1 also drops the slash between
    // them.
    const size_t at = folder.find("TARSIL");
    ASSERT_NE(at, std::string::npos);
    const std::string documents = folder.substr(0, at - 1);
    // Creates the parent folders one level at a time. For "/a/b" the first round makes "/a"; the
    // second finds no further slash, so substr takes the whole path, makes "/a/b" and stops. A
    // folder that already exists only makes mkdir fail, which does no harm here.
    for (size_t slash = documents.find('/', 1);; slash = documents.find('/', slash + 1)) {
        mkdir(documents.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
    std::FILE* blocker = std::fopen((documents + "/TARSIL").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    // The capture surrounds the page's destruction alone, so the folder found in the log comes
    // from the save made there.
    testing::internal::CaptureStderr();
    page_.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(folder), std::string::npos) << log;
    // The hand-over to the live list does not depend on the files: the new key works for this run
    // even though it could not be written.
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(1), 0x4Bu);
}

TEST_F(OptionControllerTest, AKeyboardPastTheFourthIsListedButNeverEdited) {
    // Start would switch this setting off, so the test builds its pad system itself, with every
    // keyboard as a device of its own.
    inputHost.config["SYSTEM/MultipleKeyboards"] = "ON";
    for (int n = 0; n < 5; ++n) PlugKeyboard(n + 1);
    // Five keyboards and DirectInput pad 0 (record 4).
    WinInput::DiFakeDevice stick = Controller(0, Prelk::Testing::ProductGuid(0x1234));
    WinInput::DiAddDevice(stick);
    Eva::EmDirectInput::GetInstance()->Create(Window());
    gamepads = std::make_unique<Eva::EmGamepadManager>();
    keyboards = std::make_unique<Eva::EmKeyboardManager>();
    gamepads->Initialize();
    keyboards->Initialize();
    keyboards->SetEnabled(1);
    auto pads = std::make_unique<TestPads>(gamepads.get(), keyboards.get());
    pads_ = pads.get();
    pad = std::move(pads);
    pad->SetHost(&host);
    pad->Initialize();
    source_.pads = pad.get();
    Game::SetPadQuerySource(&source_);
    ASSERT_EQ(pad->GetDeviceKindAt(4), Pad::kPadKindKeyboard);
    // The fifth keyboard's index equals the record number of DirectInput pad 0. Using the index as
    // a record, as for the first four keyboards, would overwrite the pad's layout.
    ASSERT_EQ(pad->GetDeviceIndexAt(4), 4);
    ASSERT_GE(pad->GetRecordCount(), 5);
    MakePage();
    // A copy, not a reference, so that it keeps the state before the page is used.
    const Pad::DeviceBindings before = Working(4);
    ShowDevice(4);
    EXPECT_NE(Calls().find("SetTitle"), std::string::npos);
    EXPECT_EQ(Row("Name", 0), "ID_OPT_UP_UP") << "listed, no mark";
    Press(Pad::A);
    EXPECT_EQ(page_->GetState(), OptionUIController::kStateIdle) << "no assignment starts";
    Press(Pad::X);
    // Whether the question appears is left open; if it does, it is answered with yes. In both
    // cases record 4 must stay as it was.
    if (page_->GetState() == OptionUIController::kStateRestore) Answer(0);
    EXPECT_EQ(std::memcmp(&Working(4), &before, sizeof(before)), 0);
    // A keyboard that cannot be edited must not count as incomplete, or the player could never
    // leave the page.
    EXPECT_TRUE(page_->IsLayoutComplete());
}

TEST_F(OptionControllerTest, InPauseModeStartLeavesWithTheResumeRequest) {
    Start();
    MakePage(nullptr, 1);
    // The new page is constructed before the old one is destroyed. Its null options put it in
    // pause mode, and since MakePage is bypassed, the movie has to be loaded again below.
    page_.reset(new OptionUIController(nullptr, 1));
    EXPECT_EQ(page_->GetOptions(), nullptr);
    GFx::FileTableHandle files;
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\t");
    files->AddFile("option_controller.gfx", kControllerMovie,
                   static_cast<uint32_t>(std::char_traits<char>::length(kControllerMovie)));
    GFx::TranslationHandle texts;
    GFx::TranslationDesc::Create(&texts);
    page_->CreateMovies(files, texts);
    page_->Start();
    Step();
    // START comes from player 1, who opened this page, and not from player 0.
    Step(0, Pad::Start);
    EXPECT_EQ(page_->GetResult(), OptionUIController::kResultLeave);
    EXPECT_EQ(Game::FightRequestPause, Game::kFightRequestResume);
    // A setting changed in pause mode reaches the root options when the page unloads.
    page_.reset(new OptionUIController(nullptr, 0));
    // This page has no movie; the callback is called directly. Item 2 is the vibration, stored
    // first in the page's own copy of the option data.
    page_->Dispatch("CONTROLLER_SETTING",
                    {GFx::Value::Number(0), GFx::Value::Number(2), GFx::Value::Number(1)});
    page_->UnloadResources();
    EXPECT_EQ(root_.GetControllerSetting()->GetVibration(0), 1);
}

TEST_F(OptionControllerTest, TheSettingCallbackStoresOnlyValuesInRange) {
    Start();
    MakePage();
    // The rows are applied in turn to the same data, so each expects the sum of those before it.
    // Preset 2 also sets slot 0 to 2, and giving slot 0 the button 14 turns the preset to 3.
    // Preset 7, button 15, player 5 and item 11 are refused and repeat the previous row's values.
    const struct {
        double player, item, value;
        int kind, preset, vibration, slot0;
    } cases[] = {{0, 0, 1, 1, 0, 0, 1},   {0, 1, 2, 1, 2, 0, 2}, {0, 1, 7, 1, 2, 0, 2},
                 {0, 2, 1, 1, 2, 1, 2},   {0, 3, 14, 1, 3, 1, 14}, {0, 3, 15, 1, 3, 1, 14},
                 {5, 2, 0, 1, 3, 1, 14},  {0, 11, 3, 1, 3, 1, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(page_->Dispatch("CONTROLLER_SETTING", {GFx::Value::Number(c.player),
                                                          GFx::Value::Number(c.item),
                                                          GFx::Value::Number(c.value)})
                      .GetString(),
                  std::string());
        // Read from the host's option data: with options given, the page writes straight into them
        // and nothing has to be unloaded first.
        const Game::OptionControllerSetting& s = *working_.GetControllerSetting();
        EXPECT_EQ(s.GetDeviceKind(0), c.kind);
        EXPECT_EQ(s.GetPreset(0), c.preset);
        EXPECT_EQ(s.GetVibration(0), c.vibration);
        EXPECT_EQ(s.GetButton(0, 0), c.slot0);
        EXPECT_TRUE(s.IsValid());
    }
}

// What the page shows for an XInput pad (its name and the name of every button its battle table
// may give a function) has its text in the option screens' table, as the keyboards' names do:
// the movie shows an id it cannot find as the id itself.
TEST(OptionControllerTextsTest, AnXInputPadsNameAndButtonNamesHaveTheirTexts) {
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/data-src/ui/option/localize/option_tu03.txt");
    ASSERT_TRUE(in.good());
    std::set<std::string> ids;
    // The id is the part of a line before its tab. Empty lines and those starting with # carry
    // none.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') ids.insert(line.substr(0, line.find('\t')));
    // The number after the @ runs from 1 to 4, one for each XInput pad.
    for (const char* name : {"ID_X360_CONTROLLER@", "ID_X360_WIRELESS_CONTROLLER@"})
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(ids.count(name + std::to_string(n)), 1u) << name << n;
    // Bits 0-9, 11-14 and 16-25: the directions, the stick, the buttons and the stick buttons.
    for (uint32_t bit = 0; bit < 26; ++bit) {
        const std::string id = ControllerKeyName(Pad::GetKeyTextId(Pad::kKeyTextXInputBase + bit));
        // Bits without a button have the "none" text and need no name of their own.
        if (id.rfind("ID_OPT_NONE", 0) == 0) continue;
        EXPECT_EQ(ids.count(id), 1u) << "bit " << bit << ": " << id;
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
