// Test fixture of the pad system: scripted XInput pads, DirectInput controllers and keyboards
// through the input stand-ins, a pad system host whose focus, overlay, cursor and edition the
// test controls, a scriptable test harness seam, and a fake clock stepped once per frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/input_world_test_support.h"
#include "input/pad_system.h"
#include "shim/win/perf_counter.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Testing {

class FakePadHost : public Pad::ISystemHost {
public:
    void RunPlatformCallbacks() override {
        ++callbackRuns;
        if (pendingOverlay && handler) {
            const bool shown = *pendingOverlay;
            pendingOverlay.reset();
            handler(shown);
            // Time goes on while the callbacks run.
            int64_t now = 0;
            Win::QueryPerformanceCounter(&now);
            Win::SetFakePerformanceCounter(now + 1);
        }
    }
    bool HasPlatformServices() override { return services; }
    bool IsGameInForeground() override { return foreground; }
    bool IsOverlayActive() override { return overlay; }
    float GetFrameDeltaSeconds() override { return delta; }
    bool IsCursorVisible() override { return cursorVisible; }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    bool IsLatestEditionOff() override { return latestEditionOff; }
    void SetActivePad(int pad) override { activePad = pad; }
    void SetOverlayHandler(std::function<void(bool)> h) override { handler = std::move(h); }

    // The overlay as the platform shows or closes it: its state at once, its callback at the
    // next callback run.
    void SetOverlay(bool shown) {
        overlay = shown;
        pendingOverlay = shown;
    }

    bool services = true;
    bool foreground = true;
    bool overlay = false;
    float delta = 1.0f / 60.0f;
    bool cursorVisible = true;
    bool latestEditionOff = false;
    int activePad = -1;
    int callbackRuns = 0;
    std::optional<bool> pendingOverlay;
    std::function<void(bool)> handler;
};

class FakeTestInput : public Pad::ITestInput {
public:
    void Update() override { ++updates; }
    bool IsInjectingPadInput() const override { return injecting; }
    uint32_t GetPadInput(int slot, int kind) const override {
        return slot == 0 || slot == 1 ? words[slot][kind] : 0;
    }
    bool IsRecordingPadInput() const override { return recording; }
    void RecordPadInput(uint32_t gameButtons, bool skip) override {
        if (!skip) recorded.push_back(gameButtons);
    }

    int updates = 0;
    bool injecting = false;
    bool recording = false;
    uint32_t words[2][4] = {};  // [slot][held, pressed, released, repeat]
    std::vector<uint32_t> recorded;
};

// Virtual-key codes the tests press.
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkLeftShift = 0xA0;
constexpr uint16_t kVkF9 = 0x78;

// Product GUID of a controller whose GUID text is "{<data1>-0000-0000-0000-504944564944}".
inline WinInput::Guid ProductGuid(uint32_t data1) {
    return WinInput::Guid{data1, 0, 0, {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
}

class PadWorldTest : public InputWorldTest {
protected:
    // The pad system reads and writes below the documents folder: never the real one.
    TempDir home_;
    ScopedHome scopedHome_{home_.Path()};

    PadWorldTest() {
        Win::SetFakePerformanceClock(0, 1000);
        Eva::EmSetInputHost(&inputHost);
    }
    ~PadWorldTest() override {
        pad.reset();
        Win::ClearFakePerformanceClock();
    }

    WinInput::RawDeviceHandle PlugKeyboard(int n) {
        return WinInput::RawPlugDevice(WinInput::kRimTypeKeyboard,
                                       u"\\\\?\\HID#VID_046D&PID_C31" +
                                           std::u16string(1, static_cast<char16_t>(u'0' + n)) +
                                           u"&MI_00#7&2a&0&0000#{884b96c3}");
    }
    // A DirectInput controller with X and Y axes, a hat and `buttons` buttons.
    static WinInput::DiFakeDevice Controller(uint32_t n, WinInput::Guid product,
                                             uint32_t buttons = 12) {
        WinInput::DiFakeDevice d;
        d.instance = TestGuid(0x2000 + n);
        d.product = product;
        d.name = u"Controller " + std::u16string(1, static_cast<char16_t>(u'0' + n));
        d.axes = {true, true, false, false, false, false};
        d.pov = true;
        d.buttons = buttons;
        d.constantForce = true;
        return d;
    }

    // Starts the managers and an initialised pad system over the devices plugged so far.
    void StartPads(const char* multipleKeyboards = "OFF") {
        inputHost.config["SYSTEM/MultipleKeyboards"] = multipleKeyboards;
        Eva::EmDirectInput::GetInstance()->Create(Window());
        gamepads = std::make_unique<Eva::EmGamepadManager>();
        keyboards = std::make_unique<Eva::EmKeyboardManager>();
        gamepads->Initialize();
        keyboards->Initialize();
        keyboards->SetEnabled(1);
        pad = std::make_unique<Pad::System>(gamepads.get(), keyboards.get());
        pad->SetHost(&host);
        pad->SetTestInput(&test);
        pad->Initialize();
    }

    // One frame: the device managers, then the pad system, 16 ms later than the previous.
    void Frame() {
        now_ += 16;
        Win::SetFakePerformanceCounter(now_);
        gamepads->Update();
        keyboards->Update();
        pad->Update();
    }
    void AdvanceClock(int64_t ms) {
        now_ += ms;
        Win::SetFakePerformanceCounter(now_);
    }

    // A new packet every time, as a real pad keeps sending them while held.
    void SetPad(uint32_t user, uint16_t buttons, uint8_t leftTrigger = 0) {
        WinInput::XInputState state;
        state.packetNumber = ++packets_[user & 3];
        state.gamepad.buttons = buttons;
        state.gamepad.leftTrigger = leftTrigger;
        WinInput::XInputSetState(user, state);
    }
    void Key(WinInput::RawDeviceHandle device, uint16_t virtualKey, bool down) {
        Afx::RawKeyEvent event;
        event.virtualKey = virtualKey;
        event.flags = down ? 0 : Afx::kRawKeyReleased;
        event.device = device;
        inputHost.raw.OnRawKeyEvent(event);
    }
    void Buttons(const WinInput::DiFakeDevice& d, std::initializer_list<int> pressed,
                 uint32_t pov = 0xFFFFFFFF, int32_t x = 0, int32_t y = 0) {
        WinInput::DiJoyState state;
        for (int b : pressed) state.buttons[b] = 0x80;
        state.pov[0] = pov;
        state.x = x;
        state.y = y;
        WinInput::DiSetJoyState(d.instance, state);
    }

    FakeInputHost inputHost;
    FakePadHost host;
    FakeTestInput test;
    std::unique_ptr<Eva::EmGamepadManager> gamepads;
    std::unique_ptr<Eva::EmKeyboardManager> keyboards;
    std::unique_ptr<Pad::System> pad;

private:
    int64_t now_ = 0;
    uint32_t packets_[4] = {100, 100, 100, 100};
};

}  // namespace Prelk::Testing
