// The input device layer: manager list, DirectInput holder and speaker layout.
#include "input/em_input_device_manager.h"

#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/em_mouse_manager.h"
#include "shim/input/audio_devices.h"
#include "shim/input/dinput.h"

namespace Prelk::Eva {
namespace {

// Both ends of a doubly linked list whose links sit in the managers themselves, so a manager can
// be listed only once. They are null together when the list is empty, and the list does not own
// its entries.
EmInputDeviceManager* listHead = nullptr;
EmInputDeviceManager* listTail = nullptr;

// A manager listed alone has no neighbours and looks just like an unlisted one, so the head has to
// be compared too.
bool InList(const EmInputDeviceManager* m) {
    return m->PreviousInList() != nullptr || m->NextInList() != nullptr || listHead == m;
}

}  // namespace

EmInputDeviceManager::~EmInputDeviceManager() {
    // A manager destroyed while listed (at process exit) must not leave the list pointing at it.
    if (InList(this)) EmRemoveInputDevice(this);
}

// DirectInput comes first because the managers open their devices through it. The order of the
// blocks is also the update order, and a repeated call does not list a manager twice.
int EmInitializeInput(int flags, void* window) {
    EmDirectInput::GetInstance()->Create(window);
    if ((flags & EM_INPUT_GAMEPAD) != 0) {
        EmGamepadManager* m = EmGamepadManager::GetInstance();
        m->Initialize();
        EmAddInputDevice(m);
    }
    if ((flags & EM_INPUT_KEYBOARD) != 0) {
        EmKeyboardManager* m = EmKeyboardManager::GetInstance();
        m->Initialize();
        EmAddInputDevice(m);
    }
    if ((flags & EM_INPUT_MOUSE) != 0) {
        EmMouseManager* m = EmMouseManager::GetInstance();
        m->Initialize();
        EmAddInputDevice(m);
    }
    return 0;
}

// The next link is read after Update returns. A manager that removed itself during Update would
// have a null link and end the walk early.
void EmUpdateInput() {
    for (EmInputDeviceManager* m = listHead; m != nullptr; m = m->NextInList()) m->Update();
}

// Managers go in reverse order of adding, and the removal is what moves the loop on. DirectInput
// is released last, after the managers have let go of their devices.
void EmFinalizeInput() {
    while (listTail != nullptr) {
        EmInputDeviceManager* m = listTail;
        m->Finalize();
        EmRemoveInputDevice(m);
    }
    EmDirectInput::GetInstance()->Release();
}

EmInputDeviceManager* EmAddInputDevice(EmInputDeviceManager* manager) {
    if (manager == nullptr || InList(manager)) return manager;
    if (listTail != nullptr) {
        listTail->next_ = manager;
    } else {
        listHead = manager;
    }
    // For the first manager listTail is still null here, so its previous link becomes null as
    // well. listTail may be moved only after this line.
    manager->previous_ = listTail;
    manager->next_ = nullptr;
    listTail = manager;
    return manager;
}

EmInputDeviceManager* EmRemoveInputDevice(EmInputDeviceManager* manager) {
    if (manager == nullptr) return nullptr;
    EmInputDeviceManager* previous = manager->previous_;
    EmInputDeviceManager* next = manager->next_;
    if (previous != nullptr) previous->next_ = next;
    if (next != nullptr) next->previous_ = previous;
    // The comparison with the head matters for an unlisted manager: its links are null as well,
    // and without the check it would empty the list. The tail is guarded the same way.
    if (previous == nullptr && listHead == manager) listHead = next;
    if (next == nullptr && listTail == manager) listTail = previous;
    manager->previous_ = nullptr;
    manager->next_ = nullptr;
    return manager;
}

EmInputDeviceManager* EmGetInputDeviceHead() {
    return listHead;
}
EmInputDeviceManager* EmGetInputDeviceTail() {
    return listTail;
}

int EmCreateDirectInput(void* window) {
    EmDirectInput::GetInstance()->Create(window);
    return 0;
}

void EmReleaseDirectInput() {
    EmDirectInput::GetInstance()->Release();
}

EmDirectInput* EmDirectInput::GetInstance() {
    static EmDirectInput instance;
    return &instance;
}

EmDirectInput::~EmDirectInput() {
    Release();
}

// While set up, a further call returns 0 and keeps the first window. After a failure setUp_ stays
// 0, so a later call tries again.
int EmDirectInput::Create(void* window) {
    if (setUp_ != 0) return 0;
    // There is no module instance to hand over on this platform; the stand-in takes none.
    void* created = nullptr;
    if (WinInput::DirectInput8Create(nullptr, WinInput::kDirectInputVersion,
                                     WinInput::kIidDirectInput8W, &created, nullptr) < 0) {
        return -1;
    }
    interface_ = static_cast<WinInput::IDirectInput8W*>(created);
    window_ = window;
    setUp_ = 1;
    return 0;
}

// Clearing setUp_ makes a second call harmless, such as the destructor's after EmFinalizeInput,
// and lets Create start afresh.
void EmDirectInput::Release() {
    if (setUp_ == 0) return;
    if (interface_ != nullptr) interface_->Release();
    interface_ = nullptr;
    window_ = nullptr;
    setUp_ = 0;
}

unsigned EmSpeakerLayoutOfChannelMask(uint32_t channelMask) {
    struct Row {
        uint32_t mask;
        unsigned layout;
    };
    static constexpr Row kRows[] = {
        {0x4, kEmSpeakerMono},      {0x3, kEmSpeakerStereo},    {0xB, kEmSpeaker2Point1},
        {0x33, kEmSpeakerQuad},     {0x107, kEmSpeakerQuad},    {0x3B, kEmSpeaker4Point1},
        {0x3F, kEmSpeaker5Point1},  {0x60F, kEmSpeaker5Point1}, {0xFF, kEmSpeaker7Point1},
        {0x63F, kEmSpeaker7Point1},
    };
    for (const Row& row : kRows) {
        // Only an exact mask counts: 0x7 contains all of stereo's 0x3 but has no row, so it gives
        // kEmSpeakerUnknown.
        if (row.mask == channelMask) return row.layout;
    }
    return kEmSpeakerUnknown;
}

unsigned EmGetSpeakerConfiguration() {
    WinInput::IAudioEngine* engine = WinInput::GetOutputAudioEngine();
    if (engine == nullptr) return kEmSpeakerUnknown;
    uint32_t count = 0;
    if (engine->GetDeviceCount(&count) < 0) return kEmSpeakerUnknown;
    unsigned result = kEmSpeakerUnknown;
    for (uint32_t i = 0; i < count; ++i) {
        WinInput::AudioDeviceDetails details;
        if (engine->GetDeviceDetails(i, &details) < 0) continue;
        if ((details.role & WinInput::kAudioRoleDefaultGame) == 0) continue;
        const unsigned layout = EmSpeakerLayoutOfChannelMask(details.channelMask);
        // One default game device with an unlisted mask makes the whole answer unknown, whereas a
        // device whose details cannot be read is just skipped.
        if (layout == kEmSpeakerUnknown) return kEmSpeakerUnknown;
        // The largest layout wins when several devices have the game role, so the numeric order of
        // the layout constants matters.
        if (layout > result) result = layout;
    }
    return result;
}

int EmAudioOutputHook() {
    return 0;
}

}  // namespace Prelk::Eva
