// The dialogs of the save data, shown on the root scene's main dialog service by text
// identifier (for player 1's pads, taking the input while they show). The dialog service's own answer (the player's pads) is taken unless an answer
// source is set: tests script their answers through one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/message_box_util.h"

namespace Prelk::Game {

enum SaveDialogKind : int32_t {
    kSaveDialogYesNo = GameEvents::MessageBoxFlags::YesNo,
    kSaveDialogOk = GameEvents::MessageBoxFlags::Ok,
    kSaveDialogNoButtons = GameEvents::MessageBoxFlags::NoMenu,
};

struct SaveDialogRequest {
    std::string textId;  // "ID_DLG_0002"
    int32_t kind = kSaveDialogOk;
    int32_t cursor = 0;  // the button the cursor starts on: 0 first (yes, OK), 1 second (no)
    // A tag the text fills in ("[CHARANAME]") and its text; none while the tag is empty.
    std::u16string tag{};
    std::u16string tagText{};
};

class SaveDialogs {
public:
    // -1 while not answered, else the button chosen (0 first, 1 second). Asked each frame
    // while a step waits, instead of the dialog service.
    using AnswerSource = std::function<int32_t(const SaveDialogRequest& dialog)>;
    using ServiceSource = GameEvents::MessageBoxUtil* (*)();

    // The root scene names its main dialog service; none: dialogs are not shown.
    static void SetServiceSource(ServiceSource source);
    static GameEvents::MessageBoxUtil* GetService();
    static void SetAnswerSource(AnswerSource source);

    // Shows the dialog; its handle, 0 when no dialog service is there.
    static int32_t Open(const SaveDialogRequest& dialog);
    // -1 while the dialog waits for its answer (a dialog without buttons always waits), else
    // the button chosen. A dialog that was closed from outside, or could not be shown for want
    // of a dialog service, counts as answered with its cursor button.
    static int32_t GetResult(int32_t handle);
    static void Close(int32_t handle);
    // Whether the dialog service shows any dialog.
    static bool IsAnyShown();
    // The text identifier of the dialog last opened ("" when none).
    static const std::string& GetLastTextId();
};

}  // namespace Prelk::Game
