// The controller options page.
#include "data/menu/option_ui_controller.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/save/save_data_controller.h"
#include "input/em_keyboard_manager.h"
#include "input/key_config.h"
#include "input/key_text_table.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

// The order is the list's order: the cursor indexes this table directly, and the shorter edition
// shows only its first rows, so additions belong at the end. The two numbers are the mask in
// battle and the mask in menus. Combined buttons are sums, for example 80 = 16 + 64 and 1072 = 16
// + 32 + 1024. A menu mask of 0 means the function has no menu meaning.
const ControllerFunction kControllerFunctions[kControllerFunctionCountLatest] = {
    {"ID_OPT_UP_UP", 1, 1, true},
    {"ID_OPT_DOWN_DOWN", 2, 2, true},
    {"ID_OPT_LEFT_LEFT", 4, 4, true},
    {"ID_OPT_RIGHT_RIGHT", 8, 8, true},
    {"ID_OPT_START_START", 4096, 4096, true},
    {"ID_OPT_SELECT_END", 8192, 8192, true},
    {"ID_OPT_LP_TITLE", 16, 16, true},
    {"ID_OPT_MP_ICON", 32, 32, false},
    {"ID_OPT_HP_PAGE_RIGHT", 1024, 1024, false},
    {"ID_OPT_3P_PAGE_LEFT", 1072, 256, false},
    {"ID_OPT_LK_CONFIRM", 64, 64, true},
    {"ID_OPT_MK_BACK", 128, 128, true},
    {"ID_OPT_HK_RSHIFT", 2048, 2048, false},
    {"ID_OPT_3K_LSHIFT", 2240, 512, false},
    {"ID_OPT_LP_LK_LSHIFT", 80, 0, false},
    {"ID_OPT_MP_MK_LSHIFT", 160, 0, false},
    {"ID_OPT_HP_HK_LSHIFT", 3072, 0, false},
    // Not 1072 + 2240: the three punches and three kicks together are one more button.
    {"ID_OPT_3P_3K", 176, 0, false},
    {"ID_OPT_RESTORE_MEMENTO", 131072, 0, false},
    {"ID_OPT_SAVE_MEMENTO", 262144, 0, false},
};

namespace {

// These are exactly the masks of the rows flagged as required in kControllerFunctions. RefreshList
// marks missing bindings by the flag while IsLayoutComplete tests this array, so a change to one
// must be made in the other.
constexpr uint32_t kRequiredMasks[] = {1, 2, 4, 8, 16, 64, 128, 4096, 8192};
// Keys that never become a binding: clear, pause, print, print screen, the system keys, F1,
// num lock and the "no key" code.
constexpr int32_t kRefusedKeys[] = {12, 19, 42, 44, 91, 92, 93, 112, 144, 255};
constexpr int32_t kEscapeKey = 27;
// Functions whose key, once assigned, stays swallowed until released: it would act at once in
// the list otherwise.
constexpr uint32_t kSwallowedMasks[] = {16, 64, 128, 4096, 4, 8, 1, 2};
// Keyboards 0..3 own records 0..3; record 4 + d is DirectInput pad d's.
constexpr int32_t kKeyboardRecords = 4;
// The XInput slots whose newly pressed buttons an XInput assignment reads.
constexpr int32_t kXInputSlots = 4;
// The four direction masks together: 1 + 2 + 4 + 8 = 15.
constexpr uint32_t kDirectionBits = 0xF;
// Searches through an XInput button table start here, so entries at bits 0 to 3 count neither as a
// shown binding nor towards a complete layout.
constexpr int32_t kFirstPadBit = 4;
// 207 = 15 + 64 + 128: the directions, decide and cancel. Restore (16) and start (4096) are left
// out because IdleStep handles them itself.
constexpr uint32_t kMenuInputs = 207;
constexpr uint32_t kButtonDown = 2;
constexpr uint32_t kButtonUp = 1;
constexpr uint32_t kButtonLeft = 4;
constexpr uint32_t kButtonRight = 8;
constexpr uint32_t kButtonRestore = 16;
constexpr uint32_t kButtonAssign = 64;
constexpr uint32_t kButtonCancel = 128;
constexpr uint32_t kButtonStart = 4096;
constexpr int32_t kCursorSe = 5;
constexpr int32_t kDecideSe = 3;
constexpr uint32_t kYesNoFlags = 0x9001;  // YesNo | NoOpenSound | AltDecideSound
constexpr uint32_t kOkFlags = 0x9002;     // Ok | NoOpenSound | AltDecideSound
constexpr uint32_t kWaitFlags = 0x4;      // NoMenu

// Updates left during which IdleStep ignores the cursor and the buttons. It is shared by all
// instances of the page and outlives them, so a count still running carries over to the next page
// unless ResetCursorBlock clears it.
int32_t cursorBlock = 0;

// May be null; the steps then pick an answer of their own so that no state waits for a dialog that
// cannot appear.
MessageBoxUtil* Dialogs() {
    return Game::Menu::GetRootDialogs();
}

// Without a system a frame counts as a sixtieth of a second, so the countdown of the key
// assignment still runs out.
float FrameSeconds() {
    Afx::System* system = Afx::System::GetInstance();
    return system != nullptr ? system->GetGameTimer()->GetDeltaSeconds() : 1.0f / 60.0f;
}

void PlaySe(int32_t cue) {
    Game::Sound::PlayGameSe(cue, 0);
}

// The name id of a key text code.
std::string KeyName(Pad::ISystem* pads, uint32_t code) {
    return ControllerKeyName(pads != nullptr ? pads->GetKeyTextId(code) : nullptr);
}

}  // namespace

// Compares the whole mask, not its bits: 16 is required, but 1072, which contains 16, is not.
bool IsRequiredControllerMask(uint32_t mask) {
    return std::find(std::begin(kRequiredMasks), std::end(kRequiredMasks), mask) !=
           std::end(kRequiredMasks);
}

// "KEY_A" becomes "A". A bare "KEY_" has nothing after the prefix and stays as it is, and null
// gives an empty string.
std::string ControllerKeyName(const char* textId) {
    if (textId == nullptr) return std::string();
    const std::string text = textId;
    return text.size() > 4 && text.compare(0, 4, "KEY_") == 0 ? text.substr(4) : text;
}

int32_t OptionUIController::GetCursorBlock() {
    return cursorBlock;
}

void OptionUIController::ResetCursorBlock() {
    cursorBlock = 0;
}

// With options given, the page edits them directly and ownData_ is 1. With null it runs in pause
// mode: it edits a private copy of the root options, and UnloadResources writes that back. In both
// modes key bindings are edited in the spare list, never through the options.
OptionUIController::OptionUIController(Game::OptionData* options, int32_t player)
    : player_(player) {
    if (options != nullptr) {
        options_ = options;
        ownData_ = 1;
    } else {
        ownOptions_ = std::make_unique<Game::OptionData>();
        ownOptions_->CreateSettings();
        if (const Game::OptionData* root = Game::GetRootOptionData()) ownOptions_->CopyFrom(*root);
        options_ = ownOptions_.get();
    }
    if (Pad::System* pads = Pads()) {
        std::vector<Pad::DeviceBindings>& spare = pads->GetSpareBindingsList();
        // The spare list is rebuilt from the live records in order, so spare entry n always
        // matches live record n. Working and the destructor rely on that.
        spare.clear();
        for (int n = 0; n < pads->GetRecordCount(); ++n)
            spare.push_back(*pads->GetDeviceBindings(n));
    }
}

// This is where edited bindings take effect: the spare list replaces the live one and is saved. An
// incomplete layout is dropped whole, leaving the live records as they were, so a player cannot
// end up without a required button.
OptionUIController::~OptionUIController() {
    Pad::System* pads = Pads();
    if (pads != nullptr && IsLayoutComplete()) {
        const std::vector<Pad::DeviceBindings>& spare = pads->GetSpareBindingsList();
        for (size_t n = 0; n < spare.size(); ++n)
            if (Pad::DeviceBindings* live = pads->GetDeviceBindings(static_cast<int>(n)))
                *live = spare[n];
        // The live list now holds the layout whether or not the files could be written: the
        // player keeps it for this run and is told where the files were to go.
        if (pads->SaveKeyConfig() == 0) {
            const std::string folder = Pad::KeyConfigFolder();
            std::fprintf(stderr, "The key configuration could not be saved in %s.\n",
                         folder.empty() ? "(no documents folder)" : folder.c_str());
            std::fflush(stderr);
        }
    }
    movie_.Reset();
}

// Null when the pad system is of another type or not started yet. Every caller has to handle that;
// the page then shows one nameless device and edits nothing.
Pad::System* OptionUIController::Pads() const {
    // The device list and the binding records exist only once the system has been started.
    auto* pads = dynamic_cast<Pad::System*>(Game::GetPadQuerySource().GetPadSystem());
    return pads != nullptr && pads->IsInitialized() ? pads : nullptr;
}

// The edited copy of a record, or null for a negative or too large index, so the -1 of
// EditableRecord can be passed straight in. The pointer refers into the spare vector and must not
// be kept across a rebuild of it.
Pad::DeviceBindings* OptionUIController::Working(int32_t record) const {
    Pad::System* pads = Pads();
    if (pads == nullptr || record < 0) return nullptr;
    std::vector<Pad::DeviceBindings>& spare = pads->GetSpareBindingsList();
    return record < static_cast<int32_t>(spare.size()) ? &spare[record] : nullptr;
}

// Turns the selected position in the device list into a binding record index; the two numbers need
// not be equal. The kind is filled in even when the answer is -1, so callers must test the record,
// not the kind, before editing.
int32_t OptionUIController::EditableRecord(int32_t* kind) const {
    Pad::System* pads = Pads();
    *kind = 0;
    if (pads == nullptr) return -1;
    *kind = pads->GetDeviceKindAt(device_);
    const int32_t record = pads->GetDeviceIndexAt(device_);
    // A keyboard past the fourth would use the record of a DirectInput pad.
    if (*kind == Pad::kPadKindKeyboard && record >= kKeyboardRecords) return -1;
    return Working(record) != nullptr ? record : -1;
}

// This page has a single movie and no separate title movie.
bool OptionUIController::CreateMovies(const GFx::FileTableHandle& files,
                                      const GFx::TranslationHandle& texts) {
    GFx::Manager::GetInstance()->CreateMovie(&movie_, "option_controller.gfx", files, nullptr, 0);
    Game::SetMovieTranslation(&movie_, &texts);
    return movie_.IsValid();
}

// A failed load counts as done, because the base would go on answering 0 for a file that never
// arrives. The page then runs without a movie, which is why each movie call is guarded and
// cancelled_ exists.
int OptionUIController::CreateMovie() {
    if (resource_.HasFailed()) return 1;
    return IOptionUI::CreateMovie();
}

// The callback is registered before RefreshList first talks to the movie. RefreshList also needs
// functionCount_, which is therefore set at the top.
void OptionUIController::Start() {
    const Game::OptionData* root = Game::GetRootOptionData();
    functionCount_ = root != nullptr && root->IsLatestEditionEnabled() != 0
                         ? kControllerFunctionCountLatest
                         : kControllerFunctionCount;
    result_ = kOptionRunning;
    if (movie_.IsValid())
        movie_.AddCallback("CONTROLLER_SETTING",
                           [this](const GFx::ValueArray& args) { return OnSetting(args); });
    Pad::System* pads = Pads();
    // At least 1 even with nothing connected, so the device arithmetic in IdleStep has a valid
    // divisor.
    deviceCount_ = pads != nullptr ? std::max(1, pads->GetDeviceCount()) : 1;
    RefreshList();
    Pad::ISystem* input = Game::GetPadQuerySource().GetPadSystem();
    // -2 stands for no device found for player 0. While it lasts, Update offers the place to the
    // next pad that presses something, and UnloadResources makes a matching call at the end.
    player0Device_ = -2;
    if (pads != nullptr)
        player0Device_ = pads->CheckDevice(0);
    else if (input != nullptr && input->GetDevice(0) >= 0)
        player0Device_ = 0;
    // The bar is created and loaded once; a second Start only refills it.
    if (bar_ == nullptr) {
        bar_ = std::make_unique<Navigation>();
        bar_->Load(guideResource_);
    }
    static constexpr OptionGuideItem kItems[] = {
        {10, "ID_NAV_0036"}, {13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    BuildOptionGuide(bar_.get(), kItems, 4);
    bar_->Fade(0);
}

// Rebuilds the title and every visible row from the spare list. It must be called after any change
// of device, list page or binding, since the movie keeps showing the last texts sent.
void OptionUIController::RefreshList() {
    Pad::System* pads = Pads();
    if (pads != nullptr) deviceCount_ = std::max(1, pads->GetDeviceCount());
    // The device list is read anew each time, so a selected device that has been unplugged falls
    // back to the first one.
    if (device_ < 0 || device_ >= deviceCount_) device_ = 0;
    const char* name = pads != nullptr ? pads->GetDeviceNameAt(device_) : nullptr;
    if (name == nullptr) {
        device_ = 0;
        name = pads != nullptr ? pads->GetDeviceNameAt(0) : nullptr;
    }
    if (movie_.IsValid())
        movie_.Invoke("SetTitle", GFx::ValueArray{GFx::Value(name != nullptr ? name : "")},
                      nullptr);
    int32_t kind = 0;
    const int32_t record = EditableRecord(&kind);
    const Pad::DeviceBindings* bindings = Working(record);
    for (int32_t r = 0; r < kControllerRows; ++r) {
        // The list page and the row give the table index. Rows past functionCount_ are still sent,
        // with empty texts, so that nothing of the previous page remains on a short last page.
        const int32_t f = listPage_ * kControllerRows + r;
        std::string value;
        std::string label;
        if (f < functionCount_) {
            const ControllerFunction& fn = kControllerFunctions[f];
            uint32_t code = 0;
            if (bindings != nullptr && kind == Pad::kPadKindKeyboard) {
                // Only an exact mask match counts, and the first one is shown. A key bound to 16
                // therefore does not appear at the row of 1072.
                for (const Pad::KeyBinding& k : bindings->battleKeys) {
                    if (k.mask == fn.mask) {
                        code = k.key;
                        break;
                    }
                }
            } else if (bindings != nullptr && Pad::IsGamepadKind(kind)) {
                const bool xinput = kind == Pad::kPadKindXInput;
                for (int32_t j = xinput ? kFirstPadBit : 0; j < Pad::kButtonTableSize; ++j) {
                    if (bindings->battleButtons[j] == fn.mask) {
                        // The text code is the base of the pad kind plus the bit. It stays 0 when
                        // nothing is bound, which the check for a missing function below depends
                        // on.
                        code = (xinput ? Pad::kKeyTextXInputBase : Pad::kKeyTextDirectInputBase) + j;
                        break;
                    }
                }
            }
            value = KeyName(pads, code);
            label = fn.textId;
            // Only keyboards and XInput pads must be complete: a DirectInput pad never shows a
            // function as missing.
            if (bindings != nullptr && code == 0 && fn.required &&
                (kind == Pad::kPadKindKeyboard || kind == Pad::kPadKindXInput))
                label += "@*";
        }
        if (movie_.IsValid()) {
            movie_.Invoke("SetItemValue",
                          GFx::ValueArray{GFx::Value::Number(r), GFx::Value(value)}, nullptr);
            movie_.Invoke("SetItemName",
                          GFx::ValueArray{GFx::Value::Number(r), GFx::Value(label)}, nullptr);
        }
    }
}

// The fallback covers a missing movie, a failed call and an answer that is not a boolean, so a
// caller chooses what silence means.
bool OptionUIController::MovieAnswer(const char* function, bool fallback) {
    GFx::Value out;
    if (!movie_.IsValid() || !movie_.InvokeNoArgs(function, &out) ||
        out.GetType() != GFx::Value::kBoolean)
        return fallback;
    return out.GetBool();
}

// Later dialogs are taken to have larger handles, so this tells whether something other than the
// page's own dialog has come up.
bool OptionUIController::NewerDialogShown(int32_t since) const {
    const MessageBoxUtil* dialogs = Dialogs();
    return dialogs != nullptr && dialogs->GetCurrentHandle() > since;
}

void OptionUIController::Update() {
    if (player0Device_ != -2) return;
    // A pad pressing a direction or decide becomes player 0's.
    if (Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem())
        pads->AssignByButton(0, kDirectionBits | pads->GetDecideMask(), Pad::kInputLayerFree);
}

// Runs one step per call; a state set by a step is acted on in the next call. The first call only
// leaves kStateNew, so no input is read in it. The movie and the bar advance in every state, which
// lets the exit animation play while LeavingStep waits.
void OptionUIController::PostUpdate() {
    switch (state_) {
        case kStateNew:
            state_ = kStateIdle;
            break;
        case kStateIdle:
            IdleStep();
            break;
        case kStateLeaving:
            LeavingStep();
            break;
        case kStateWaitKey:
            WaitKeyStep();
            break;
        case kStateReplace:
            ReplaceStep();
            break;
        case kStateRestore:
            RestoreStep();
            break;
        case kStateIncomplete:
            IncompleteStep();
            break;
        case kStateWaitDialogs:
            WaitDialogsStep();
            break;
        default:
            break;
    }
    Game::AdvanceMovie(&movie_);
    if (bar_ != nullptr) bar_->Update();
}

// Only starts the exit. The given result is visible at once, and LeavingStep replaces it with
// kResultClosed when the movie has finished.
void OptionUIController::Leave(int32_t result) {
    if (movie_.IsValid()) movie_.InvokeNoArgs("enterExit", nullptr);
    state_ = kStateLeaving;
    result_ = result;
    if (bar_ != nullptr) bar_->Fade(1);
}

void OptionUIController::IdleStep() {
    // A dialog opened by someone else takes over: input is ignored until WaitDialogsStep sees that
    // none is shown.
    if (NewerDialogShown(replaceDialog_)) {
        state_ = kStateWaitDialogs;
        return;
    }
    const uint32_t trigger0 = Game::GetPadTrigger(0, Pad::kInputLayerFree);
    const uint32_t trigger1 = Game::GetPadTrigger(1, Pad::kInputLayerFree);
    // Pad 1 counts only in updates where pad 0 pressed nothing; the two are never merged.
    const uint32_t mask = trigger0 != 0 ? trigger0 : trigger1;
    const bool pauseMode = ownData_ == 0;
    // During the pause after a cursor move nothing is sent to the movie and no button below acts,
    // but the checks for leaving at the end of the step still run.
    if (cursorBlock > 0) {
        --cursorBlock;
    } else {
        bool moved = false;
        if ((mask & kButtonDown) != 0) {
            PlaySe(kCursorSe);
            // The cursor stops at the last function and does not wrap around.
            cursor_ = std::min(cursor_ + 1, functionCount_ - 1);
            if (cursor_ >= kControllerRows && listPage_ == 0) {
                listPage_ = 1;
                RefreshList();
            }
            moved = true;
        } else if ((mask & kButtonUp) != 0) {
            PlaySe(kCursorSe);
            const int32_t was = cursor_;
            cursor_ = std::max(cursor_ - 1, 0);
            // Moving up from the first row of the second list page lands on the last row of the
            // first, so the rows have to be refilled before the cursor is sent.
            if ((cursor_ < kControllerRows || was == 0) && listPage_ > 0) {
                listPage_ = std::max(listPage_ - 1, 0);
                RefreshList();
            }
            moved = true;
        }
        if (moved) {
            if (movie_.IsValid())
                movie_.Invoke("SetCursorIndex",
                              GFx::ValueArray{GFx::Value::Number(cursor_ % kControllerRows)},
                              nullptr);
            cursorBlock = kCursorBlockUpdates;
        } else {
            // Reached only without an up or down press, since the page moves the list cursor
            // itself.
            Game::SendUiInput(&movie_, kMenuInputs, 0, Pad::kInputLayerFree);
            if (!movie_.IsValid() && (mask & kButtonCancel) != 0) cancelled_ = true;
            // In pause mode the second pad may cancel too, provided the first pad pressed nothing
            // in this update.
            if (pauseMode && (trigger1 & kButtonCancel) != 0 && trigger0 == 0) {
                if (movie_.IsValid())
                    movie_.Invoke("Input", GFx::ValueArray{GFx::Value("CANCEL")}, nullptr);
                else
                    cancelled_ = true;
            }
            MessageBoxUtil* dialogs = Dialogs();
            // One action per update: restore wins over assign, and assign over changing the
            // device.
            if ((mask & kButtonRestore) != 0) {
                if (dialogs != nullptr) {
                    restoreDialog_ = dialogs->Open(kYesNoFlags, "ID_DLG_RESTORE_TO_DEFAULT", 1, 0, 1);
                    state_ = kStateRestore;
                    return;
                }
            } else if ((mask & kButtonAssign) != 0) {
                int32_t kind = 0;
                // Waiting for a key starts only if the device has a record to write to.
                if (dialogs != nullptr && EditableRecord(&kind) >= 0) {
                    assignDialog_ = dialogs->Open(kWaitFlags, "ID_DLG_ASSIGNKEY", 0, 0, 1);
                    // The countdown starts afresh for each assignment.
                    timeLeft_ = timeLimit_;
                    state_ = kStateWaitKey;
                    return;
                }
            } else if ((mask & kButtonRight) != 0) {
                PlaySe(kCursorSe);
                // Wraps around: with three devices, 2 goes to (2 + 1) % 3 = 0.
                device_ = (device_ + 1) % std::max(1, deviceCount_);
                RefreshList();
            } else if ((mask & kButtonLeft) != 0) {
                PlaySe(kCursorSe);
                // The count is added first so that the value never turns negative: with three
                // devices, 0 goes to (0 + 3 - 1) % 3 = 2.
                device_ = (device_ + deviceCount_ - 1) % std::max(1, deviceCount_);
                RefreshList();
            }
        }
    }
    // Without a movie the cancel button stands for the movie going inactive.
    const bool inactive = movie_.IsValid() ? !MovieAnswer("GetActivity", true) : cancelled_;
    if (inactive) {
        // Cleared before the layout check; otherwise a refused exit would be tried again in every
        // following idle update.
        cancelled_ = false;
        if (CheckLayout(true)) {
            Leave(kResultBack);
            return;
        }
    }
    // Start on the pausing player's pad ends the pause straight from this page. CheckLayout has to
    // stay last in the condition because it opens a dialog and changes the state when the layout
    // is incomplete.
    if (pauseMode && (Game::GetPadTrigger(player_, Pad::kInputLayerFree) & kButtonStart) != 0 &&
        MovieAnswer("HasWndFadein", true) && CheckLayout(true)) {
        Leave(kResultLeave);
        Game::FightRequestPause = Game::kFightRequestResume;
        PlaySe(kDecideSe);
    }
}

// Looks only at the devices now in the list, and among them only at keyboards 0 to 3 and XInput
// pads. A DirectInput pad never blocks leaving, and without a pad system the layout counts as
// complete.
bool OptionUIController::IsLayoutComplete() const {
    Pad::System* pads = Pads();
    if (pads == nullptr) return true;
    const int32_t count = pads->GetDeviceCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = pads->GetDeviceKindAt(i);
        const int32_t record = pads->GetDeviceIndexAt(i);
        const Pad::DeviceBindings* b = Working(record);
        if (b == nullptr) continue;
        if (kind == Pad::kPadKindKeyboard && record < kKeyboardRecords) {
            // A keyboard record keeps an entry for a function with key 0 when nothing is bound to
            // it.
            for (const Pad::KeyBinding& k : b->battleKeys)
                if (IsRequiredControllerMask(k.mask) && k.key == 0) return false;
        } else if (kind == Pad::kPadKindXInput) {
            // Every required mask, the directions included, has to be found at bit 4 or above.
            for (uint32_t mask : kRequiredMasks) {
                bool found = false;
                for (int32_t j = kFirstPadBit; j < Pad::kButtonTableSize && !found; ++j)
                    found = b->battleButtons[j] == mask;
                if (!found) return false;
            }
        }
    }
    return true;
}

// With the dialog flag this is more than a test: on failure it moves the page to kStateIncomplete,
// so the caller must not set another state afterwards. Without the flag it changes nothing.
bool OptionUIController::CheckLayout(bool withDialog) {
    if (IsLayoutComplete()) return true;
    if (withDialog) {
        if (MessageBoxUtil* dialogs = Dialogs())
            incompleteDialog_ =
                dialogs->Open(kOkFlags, "ID_DLG_CONTROLLER_HAS_NONE_KEYS", 0, 0, 1);
        state_ = kStateIncomplete;
        if (movie_.IsValid()) movie_.InvokeNoArgs("SwitchActivity", nullptr);
    }
    return false;
}

// A handle of 0 means no dialog was opened. The handle is not cleared, so UnloadResources may ask
// again for one that FinishAssignment has already closed.
void OptionUIController::CloseDialog(int32_t* handle) {
    if (*handle != 0) {
        if (MessageBoxUtil* dialogs = Dialogs()) dialogs->Close(*handle);
    }
}

// Ends in one of three ways: time out or escape leave the binding as it was, a free key is
// assigned at once, and a key in use leads to AskReplace. Refused keys and no input keep it
// waiting.
void OptionUIController::WaitKeyStep() {
    MessageBoxUtil* dialogs = Dialogs();
    // Both handles are needed: the larger is the page's latest dialog, and only something beyond
    // it is foreign.
    if (NewerDialogShown(std::max(assignDialog_, replaceDialog_))) {
        state_ = kStateWaitDialogs;
        return;
    }
    Pad::System* pads = Pads();
    // Returning before the countdown means that time stands still while an overlay is open.
    if (dialogs == nullptr || dialogs->GetCurrentHandle() == 0 || pads == nullptr ||
        pads->IsOverlayActive() != 0)
        return;
    timeLeft_ -= FrameSeconds();
    if (timeLeft_ < 0.0f) {
        timeLeft_ = 0.0f;
        state_ = kStateIdle;
    }
    int32_t kind = 0;
    const int32_t record = EditableRecord(&kind);
    // The state is tested again because the time may just have run out; a key pressed in that same
    // update is then ignored.
    if (state_ == kStateWaitKey && record >= 0) {
        Eva::EmKeyboardManager* keyboards = pads->GetKeyboards();
        if (keyboards != nullptr &&
            (keyboards->GetKeyState(0, kEscapeKey) & Eva::kEmKeyPressed) != 0) {
            state_ = kStateIdle;
        } else if (kind == Pad::kPadKindKeyboard) {
            if (keyboards != nullptr) KeyboardKey(record, keyboards->GetLastKey(record));
        } else if (kind == Pad::kPadKindXInput) {
            // Any XInput pad may supply the button, whichever record is edited. The first slot
            // with a press decides, and if a direction is among its bits the whole press is
            // ignored: 0x11 assigns nothing although bit 4 is set.
            for (int32_t slot = 0; slot < kXInputSlots; ++slot) {
                const uint32_t bits = pads->GetPadTriggerBits(slot);
                if (bits == 0) continue;
                if ((bits & kDirectionBits) == 0) PadButton(record, kind, bits);
                break;
            }
        } else if (kind == Pad::kPadKindDirectInput) {
            // A DirectInput pad is read by its own record index, and its directions can be
            // assigned like any button.
            const uint32_t bits = pads->GetPadTriggerBits(record);
            if (bits != 0) PadButton(record, kind, bits);
        }
    }
    // AskReplace sets kStateReplace and closes the dialog itself, so that path does not come
    // through here.
    if (state_ == kStateIdle) FinishAssignment();
}

// Also runs after a time out or escape, where the binding is unchanged; refreshing the list then
// does no harm.
void OptionUIController::FinishAssignment() {
    PlaySe(kDecideSe);
    CloseDialog(&assignDialog_);
    RefreshList();
    if (Pad::System* pads = Pads()) pads->SetBindingsChanged(1);
}

// Returns without a state change for no key or a refused one, so the wait goes on. A free key is
// bound at once; one in use is kept as a pending assignment until the player answers.
void OptionUIController::KeyboardKey(int32_t record, int32_t key) {
    if (key == 0 ||
        std::find(std::begin(kRefusedKeys), std::end(kRefusedKeys), key) != std::end(kRefusedKeys))
        return;
    const ControllerFunction& fn = kControllerFunctions[cursor_];
    const uint32_t code = static_cast<uint32_t>(key);
    Pad::DeviceBindings* own = Working(record);
    if (own == nullptr) return;
    // The last argument 0 only asks whether the key is in use; ReplaceStep passes 1 to remove the
    // use.
    bool conflict = own->FindBattleKeyUse(fn.mask, code, 1, 0);
    // The two records of a shared keyboard take no key of each other, for any function.
    if (record == 0 || record == 1) {
        Pad::DeviceBindings* other = Working(1 - record);
        if (other != nullptr) conflict = conflict || other->FindBattleKeyUse(fn.mask, code, 0, 0);
    }
    if (!conflict) {
        AssignKeyboard(record, cursor_, code);
        state_ = kStateIdle;
        return;
    }
    Pending p;
    p.record = record;
    p.kind = Pad::kPadKindKeyboard;
    // For a keyboard this is the index in the function table, which AssignKeyboard expects.
    // PadButton stores the mask in the same field, so it must be read together with the kind.
    p.function = static_cast<uint32_t>(cursor_);
    p.code = code;
    p.mask = fn.mask;
    AskReplace(p);
}

// Takes a table index, not a mask, and ignores one out of range. The input is reset after the
// change so that the key just pressed is not read under its new meaning.
void OptionUIController::AssignKeyboard(int32_t record, int32_t function, uint32_t key) {
    Pad::DeviceBindings* own = Working(record);
    if (own == nullptr || function < 0 || function >= kControllerFunctionCountLatest) return;
    const uint32_t mask = kControllerFunctions[function].mask;
    own->AssignBattleKey(key, mask);
    if (Pad::System* pads = Pads()) {
        pads->ResetInput(0, 0, 0, 0, 1);
        if (std::find(std::begin(kSwallowedMasks), std::end(kSwallowedMasks), mask) !=
            std::end(kSwallowedMasks))
            pads->ResetInput(mask, 0, 0, mask, 0);
    }
}

// When several buttons go down together the lowest bit is taken: 0x50 gives bit 4. Callers pass a
// value other than 0, so a bit is always found.
void OptionUIController::PadButton(int32_t record, int32_t kind, uint32_t bits) {
    int32_t bit = 0;
    while (bit < 32 && (bits & (1u << bit)) == 0) ++bit;
    const ControllerFunction& fn = kControllerFunctions[cursor_];
    // Tried without force first. A refusal changes the state to the replace question instead of
    // overwriting another function.
    if (AssignPad(record, kind, fn.mask, fn.menuMask, bit, false)) {
        state_ = kStateIdle;
        return;
    }
    Pending p;
    p.record = record;
    p.kind = kind;
    p.function = fn.mask;
    p.menuMask = fn.menuMask;
    p.code = static_cast<uint32_t>(bit);
    p.mask = fn.mask;
    AskReplace(p);
}

bool OptionUIController::AssignPad(int32_t record, int32_t kind, uint32_t mask, uint32_t menuMask,
                                   int32_t bit, bool force) {
    Pad::DeviceBindings* own = Working(record);
    if (own == nullptr) return false;
    return own->SetButtonMask(kind == Pad::kPadKindXInput ? 1 : 0, mask, menuMask, bit,
                              force ? 1 : 0);
}

// The pending assignment is copied because the key press is gone by the time the player answers.
// The waiting dialog is closed before the question opens, so the two are not up together.
void OptionUIController::AskReplace(const Pending& pending) {
    pending_ = pending;
    PlaySe(kDecideSe);
    CloseDialog(&assignDialog_);
    if (MessageBoxUtil* dialogs = Dialogs())
        replaceDialog_ = dialogs->Open(kYesNoFlags, "ID_DLG_REPLACE_KEY", 1, 0, 1);
    state_ = kStateReplace;
}

void OptionUIController::ReplaceStep() {
    if (NewerDialogShown(replaceDialog_)) {
        state_ = kStateWaitDialogs;
        return;
    }
    MessageBoxUtil* dialogs = Dialogs();
    // 0 is yes and 1 is no; any other value means still open. Without dialogs the answer is no, so
    // nothing is replaced unasked.
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(replaceDialog_) : 1;
    if (answer == 1) {
        state_ = kStateIdle;
        return;
    }
    if (answer != 0) return;
    const Pending& p = pending_;
    if (p.kind == Pad::kPadKindKeyboard) {
        if (p.record == 0 || p.record == 1) {
            // A key may serve several functions, so each call removes one use and the loop runs
            // until none is left. For records 0 and 1 the partner record on the shared keyboard is
            // cleared as well.
            if (Pad::DeviceBindings* other = Working(1 - p.record))
                while (other->FindBattleKeyUse(p.mask, p.code, 0, 1)) {
                }
        }
        if (Pad::DeviceBindings* own = Working(p.record))
            while (own->FindBattleKeyUse(p.mask, p.code, 1, 1)) {
            }
        // Assigned only after the old uses are gone; in the other order the clearing loops could
        // meet the new binding.
        AssignKeyboard(p.record, static_cast<int32_t>(p.function), p.code);
    } else {
        // Force makes the record accept the button that AssignPad refused before.
        AssignPad(p.record, p.kind, p.mask, p.menuMask, static_cast<int32_t>(p.code), true);
    }
    RefreshList();
    if (Pad::System* pads = Pads()) pads->SetBindingsChanged(1);
    state_ = kStateIdle;
}

void OptionUIController::RestoreStep() {
    MessageBoxUtil* dialogs = Dialogs();
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(restoreDialog_) : 1;
    if (answer == 1) {
        state_ = kStateIdle;
        return;
    }
    if (answer != 0) return;
    int32_t kind = 0;
    const int32_t record = EditableRecord(&kind);
    Pad::System* pads = Pads();
    if (pads != nullptr && record >= 0 &&
        (kind == Pad::kPadKindKeyboard || Pad::IsGamepadKind(kind))) {
        // Both lists are reset. The live one makes the defaults work at once, and the spare one
        // keeps the destructor from putting the old bindings back. Only the selected device is
        // affected.
        pads->ResetBindings(record, kind);
        pads->ResetSpareBindings(record, kind);
    }
    RefreshList();
    if (pads != nullptr) pads->SetBindingsChanged(1);
    state_ = kStateIdle;
}

void OptionUIController::IncompleteStep() {
    MessageBoxUtil* dialogs = Dialogs();
    // Without dialogs this counts as confirmed, so the page returns to the list instead of waiting
    // forever.
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(incompleteDialog_) : 0;
    if (answer == 0) state_ = kStateIdle;
}

void OptionUIController::WaitDialogsStep() {
    const MessageBoxUtil* dialogs = Dialogs();
    if (dialogs == nullptr || dialogs->GetCurrentHandle() == 0) state_ = kStateIdle;
}

// Waits until the movie reports that its exit animation is over, then closes on the menu's exit
// code. Without a movie there is nothing to wait for and the page closes at once.
void OptionUIController::LeavingStep() {
    if (!movie_.IsValid()) {
        result_ = kResultClosed;
        return;
    }
    if (OptionAnswerString(movie_, "GetState") != "SLEEPING") return;
    if (OptionAnswerString(movie_, "GetExitCode") == "BACKTO_MENU") result_ = kResultClosed;
}

// Runs the same handler as the movie's registered callback; any other name gets an undefined
// value.
GFx::Value OptionUIController::Dispatch(const std::string& name, const GFx::ValueArray& args) {
    if (name == "CONTROLLER_SETTING") return OnSetting(args);
    return GFx::Value();
}

// Nothing is stored unless all three arguments convert to integers. The change is made on a copy
// and handed back whole through SetControllerSetting. Items 3 to 10 are buttons 0 to 7, so item 5
// sets button 2.
GFx::Value OptionUIController::OnSetting(const GFx::ValueArray& args) {
    int32_t p = 0;
    int32_t item = 0;
    int32_t v = 0;
    if (options_ == nullptr || options_->GetControllerSetting() == nullptr ||
        !Game::MovieArgToInt(args, 0, &p) || !Game::MovieArgToInt(args, 1, &item) ||
        !Game::MovieArgToInt(args, 2, &v))
        return GFx::Value("");
    Game::OptionControllerSetting scratch = *options_->GetControllerSetting();
    if (item == 0)
        scratch.SetDeviceKind(p, v);
    else if (item == 1)
        scratch.SetPreset(p, v);
    else if (item == 2)
        scratch.SetVibration(p, v);
    else if (item >= 3 && item <= 10)
        scratch.SetButton(p, item - 3, v);
    options_->SetControllerSetting(scratch);
    RefreshList();
    return GFx::Value("");
}

// The bar is drawn ten layers above the movie, so layer 16 puts it on 26.
void OptionUIController::Draw(int32_t layer) {
    Game::DrawMovie(&movie_, static_cast<uint32_t>(layer));
    if (bar_ != nullptr) bar_->Render(static_cast<uint32_t>(layer + 10));
}

// Applies the controller setting to the pad in both modes; the key bindings follow later, in the
// destructor.
void OptionUIController::UnloadResources() {
    if (bar_ != nullptr) {
        bar_->Unload();
        bar_.reset();
    }
    movie_.Reset();
    IOptionUI::UnloadResources();
    Pad::System* pads = Pads();
    Pad::ISystem* input = Game::GetPadQuerySource().GetPadSystem();
    if (player0Device_ == -2 && input != nullptr) input->AssignDevice(1, -1);
    if (options_ != nullptr && options_->GetControllerSetting() != nullptr) {
        if (pads != nullptr)
            options_->GetControllerSetting()->ApplyToPad(0, pads);
        else
            options_->GetControllerSetting()->ApplyToPad(0);
        Game::OptionData* root = Game::GetRootOptionData();
        // Only pause mode has a private copy to write back. Comparing first avoids marking the
        // save data as changed when the player altered nothing.
        if (ownData_ == 0 && root != nullptr && root != options_ &&
            root->GetControllerSetting() != nullptr &&
            !options_->GetControllerSetting()->Equals(*root->GetControllerSetting())) {
            root->SetControllerSetting(*options_->GetControllerSetting());
            Game::SaveDataController::GetInstance().MarkDirty();
        }
    }
    // The page may be unloaded while it waits for a key, and its dialog has no button to close it.
    CloseDialog(&assignDialog_);
}

}  // namespace Prelk::GameEvents
