// The input device layer: the base of the gamepad, keyboard and mouse managers, the list of
// started managers polled once per frame, the process-wide DirectInput interface, and the
// speaker layout query.
#pragma once

#include <cstdint>

namespace Prelk::WinInput {
class IDirectInput8W;
}

namespace Prelk::Eva {

// Device classes to start, the first argument of EmInitializeInput.
constexpr int EM_INPUT_GAMEPAD = 1;
constexpr int EM_INPUT_KEYBOARD = 2;
constexpr int EM_INPUT_MOUSE = 4;

class EmInputDeviceManager {
public:
    virtual ~EmInputDeviceManager();
    // Sets the class up once and lists its devices; returns 0.
    virtual int Initialize() = 0;
    virtual void Finalize() = 0;
    // Polls every device of the class once.
    virtual void Update() = 0;
    // Lists attached devices again and adds new ones (only while set up).
    virtual void Refresh() = 0;
    virtual void ReleaseDevices() = 0;
    // 0 gamepads, 1 keyboards, 2 mice.
    virtual int GetDeviceClass() const = 0;
    virtual int GetDeviceCount() const = 0;
    virtual int GetMaxDeviceCount() const = 0;
    virtual void Nop() {}

    EmInputDeviceManager* PreviousInList() const { return previous_; }
    EmInputDeviceManager* NextInList() const { return next_; }

protected:
    EmInputDeviceManager() = default;
    EmInputDeviceManager(const EmInputDeviceManager&) = delete;
    EmInputDeviceManager& operator=(const EmInputDeviceManager&) = delete;

private:
    friend EmInputDeviceManager* EmAddInputDevice(EmInputDeviceManager* manager);
    friend EmInputDeviceManager* EmRemoveInputDevice(EmInputDeviceManager* manager);
    EmInputDeviceManager* previous_ = nullptr;
    EmInputDeviceManager* next_ = nullptr;
};

// Creates the DirectInput interface (its failure is ignored), then starts the managers named by
// the flags in the order gamepads, keyboards, mice and appends them to the list. Always 0.
int EmInitializeInput(int flags, void* window);
// Updates every listed manager from the head to the tail.
void EmUpdateInput();
// Finalises and unlinks the managers from the tail to the head, then releases DirectInput.
void EmFinalizeInput();
// Appends a manager at the tail; null or a manager already listed is returned unchanged.
EmInputDeviceManager* EmAddInputDevice(EmInputDeviceManager* manager);
EmInputDeviceManager* EmRemoveInputDevice(EmInputDeviceManager* manager);
EmInputDeviceManager* EmGetInputDeviceHead();
EmInputDeviceManager* EmGetInputDeviceTail();

int EmCreateDirectInput(void* window);
void EmReleaseDirectInput();

// The process-wide DirectInput 8 interface.
class EmDirectInput {
public:
    static EmDirectInput* GetInstance();
    ~EmDirectInput();

    // 0 when set up (now or before), -1 when the interface cannot be created.
    int Create(void* window);
    void Release();
    // The window given to Create; the device managers set cooperative levels only with one.
    void* GetWindow() const { return window_; }
    WinInput::IDirectInput8W* GetInterface() const { return interface_; }

private:
    EmDirectInput() = default;
    int setUp_ = 0;
    void* window_ = nullptr;
    WinInput::IDirectInput8W* interface_ = nullptr;
};

// Speaker layouts answered by EmGetSpeakerConfiguration.
constexpr unsigned kEmSpeakerUnknown = 0;
constexpr unsigned kEmSpeakerMono = 1;
constexpr unsigned kEmSpeakerStereo = 2;
constexpr unsigned kEmSpeaker2Point1 = 3;
constexpr unsigned kEmSpeakerQuad = 4;  // quadraphonic or surround
constexpr unsigned kEmSpeaker4Point1 = 5;
constexpr unsigned kEmSpeaker5Point1 = 6;
constexpr unsigned kEmSpeaker7Point1 = 8;

// The layout of one channel mask, kEmSpeakerUnknown for an unlisted mask.
unsigned EmSpeakerLayoutOfChannelMask(uint32_t channelMask);
// The widest layout among the default game devices of the sound output; 0 without an audio
// engine, and 0 as soon as one default game device has an unlisted mask.
unsigned EmGetSpeakerConfiguration();
// Called by the sound start-up before it takes the output object; does nothing.
int EmAudioOutputHook();

}  // namespace Prelk::Eva
