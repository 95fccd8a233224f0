/*
 * Tests the list of device managers, the start and stop of input by flags, and the speaker layout
 * query against fake DirectInput, XInput and audio devices. The list tests use managers that write
 * their calls into one shared log, so the order in which the layer visits them can be compared as
 * text. The list, the DirectInput interface and the fake devices are process-wide, so a test has
 * to set up its world before the call it checks.
 */
#include "input/em_input_device_manager.h"

#include <string>
#include <vector>

#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/input_world_test_support.h"
#include "shim/audio/audio_device_sdl.h"

namespace Prelk::Eva {
namespace {

namespace WI = WinInput;

// A manager that writes every call into a shared log.
class RecordingManager : public EmInputDeviceManager {
public:
    // The log is borrowed, not owned. It is declared before the managers in each test, so it is
    // destroyed after them.
    RecordingManager(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    int Initialize() override { return Note("Initialize"), 0; }
    void Finalize() override { Note("Finalize"); }
    void Update() override { Note("Update"); }
    void Refresh() override {}
    void ReleaseDevices() override {}
    int GetDeviceClass() const override { return 0; }
    int GetDeviceCount() const override { return 0; }
    int GetMaxDeviceCount() const override { return 0; }

private:
    void Note(const char* what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>* log_;
};

// Follows the next links alone. Together with ListFromTail, which follows the previous links
// alone, it shows an unlink that repaired just one direction.
std::vector<EmInputDeviceManager*> ListFromHead() {
    std::vector<EmInputDeviceManager*> out;
    for (auto* m = EmGetInputDeviceHead(); m != nullptr; m = m->NextInList()) out.push_back(m);
    return out;
}

std::vector<EmInputDeviceManager*> ListFromTail() {
    std::vector<EmInputDeviceManager*> out;
    for (auto* m = EmGetInputDeviceTail(); m != nullptr; m = m->PreviousInList()) out.push_back(m);
    return out;
}

using InputDeviceLayerTest = Testing::InputWorldTest;

TEST_F(InputDeviceLayerTest, ListKeepsRegistrationOrderAndUnlinksCleanly) {
    std::vector<std::string> log;
    RecordingManager a("a", &log), b("b", &log), c("c", &log);
    EXPECT_EQ(EmAddInputDevice(nullptr), nullptr);
    EXPECT_EQ(EmAddInputDevice(&a), &a);
    EmAddInputDevice(&b);
    EmAddInputDevice(&c);
    EXPECT_EQ(EmAddInputDevice(&b), &b);  // already listed: unchanged
    EXPECT_EQ(ListFromHead(), (std::vector<EmInputDeviceManager*>{&a, &b, &c}));
    EXPECT_EQ(ListFromTail(), (std::vector<EmInputDeviceManager*>{&c, &b, &a}));

    EmUpdateInput();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));

    // Takes out the middle entry: a and c must become neighbours, and b's own links must be null
    // so that it can be added again later.
    EXPECT_EQ(EmRemoveInputDevice(&b), &b);
    EXPECT_EQ(b.NextInList(), nullptr);
    EXPECT_EQ(b.PreviousInList(), nullptr);
    EXPECT_EQ(ListFromHead(), (std::vector<EmInputDeviceManager*>{&a, &c}));
    // Removes the head this time. c stays listed from here on, which decides the order checked at
    // the end of the test.
    EmRemoveInputDevice(&a);
    EXPECT_EQ(ListFromTail(), (std::vector<EmInputDeviceManager*>{&c}));
    EXPECT_EQ(EmRemoveInputDevice(nullptr), nullptr);

    // Finalised from the tail to the head, and the list is empty afterwards.
    EmAddInputDevice(&a);
    // The list is now c, a, b, because both were appended behind the remaining c. Walking it from
    // the tail therefore gives b, a, c.
    EmAddInputDevice(&b);
    log.clear();
    EmFinalizeInput();
    EXPECT_EQ(log, (std::vector<std::string>{"b.Finalize", "a.Finalize", "c.Finalize"}));
    EXPECT_EQ(EmGetInputDeviceHead(), nullptr);
    EXPECT_EQ(EmGetInputDeviceTail(), nullptr);
}

TEST_F(InputDeviceLayerTest, AManagerDestroyedWhileListedLeavesTheList) {
    std::vector<std::string> log;
    RecordingManager a("a", &log);
    {
        RecordingManager b("b", &log);
        EmAddInputDevice(&a);
        EmAddInputDevice(&b);
    }
    // b went out of scope while it was the tail. Without the unlink on destruction, a's next link
    // would point at a dead object and this walk would follow it.
    EXPECT_EQ(ListFromHead(), (std::vector<EmInputDeviceManager*>{&a}));
    EmRemoveInputDevice(&a);
}

TEST_F(InputDeviceLayerTest, FlagsChooseTheManagers) {
    // No flag still creates the DirectInput interface; it just starts no manager. Updating and
    // finalising with an empty list must work too.
    EXPECT_EQ(EmInitializeInput(0, Window()), 0);
    EXPECT_NE(EmDirectInput::GetInstance()->GetInterface(), nullptr);
    EXPECT_EQ(EmDirectInput::GetInstance()->GetWindow(), Window());
    EXPECT_EQ(EmGetInputDeviceHead(), nullptr);
    EmUpdateInput();
    EmFinalizeInput();
    EXPECT_EQ(EmDirectInput::GetInstance()->GetInterface(), nullptr);
    EXPECT_EQ(EmDirectInput::GetInstance()->GetWindow(), nullptr);

    EmInitializeInput(EM_INPUT_GAMEPAD | EM_INPUT_KEYBOARD, Window());
    // The pointers compared are the singletons, so this checks both which managers were started
    // and their order, gamepads before keyboards.
    EXPECT_EQ(ListFromHead(),
              (std::vector<EmInputDeviceManager*>{EmGamepadManager::GetInstance(),
                                                  EmKeyboardManager::GetInstance()}));
    EXPECT_TRUE(EmGamepadManager::GetInstance()->IsSetUp());
    EXPECT_TRUE(EmKeyboardManager::GetInstance()->IsSetUp());
    EmFinalizeInput();
    EXPECT_FALSE(EmGamepadManager::GetInstance()->IsSetUp());
    EXPECT_FALSE(EmKeyboardManager::GetInstance()->IsSetUp());
    EXPECT_EQ(EmGetInputDeviceHead(), nullptr);
    // Counts the fake's DirectInput objects still alive, so a device or interface that was not
    // released shows up here.
    EXPECT_EQ(WI::DiLiveObjectCount(), 0);
}

TEST_F(InputDeviceLayerTest, WithoutDirectInputOnlyXInputPadsAreRead) {
    // Must come before the first creation, since Create answers 0 once the interface exists.
    WI::DiSetCreateFails(true);
    WI::DiFakeDevice controller;
    controller.instance = Testing::TestGuid(1);
    controller.product = Testing::TestGuid(2);
    controller.buttons = 4;
    WI::DiAddDevice(controller);
    WI::XInputPlug(2);
    EXPECT_EQ(EmCreateDirectInput(Window()), 0);
    EXPECT_EQ(EmDirectInput::GetInstance()->GetInterface(), nullptr);
    // The free function hides the failure and returns 0, while the class method reports it as -1.
    EXPECT_EQ(EmDirectInput::GetInstance()->Create(Window()), -1);
    EmInitializeInput(EM_INPUT_GAMEPAD, Window());
    EmGamepadManager* pads = EmGamepadManager::GetInstance();
    // Four is the number of XInput user slots, not of plugged pads: only index 2 is plugged, and
    // the DirectInput controller adds no fifth device.
    EXPECT_EQ(pads->GetDeviceCount(), 4);
    WI::XInputGamepad pad;
    pad.buttons = WI::kXInputStart;
    WI::XInputSetGamepad(2, pad);
    EmUpdateInput();
    EXPECT_EQ(pads->GetHeld(2), 0x200u);
    EmReleaseDirectInput();
}

TEST_F(InputDeviceLayerTest, SpeakerLayoutOfTheDefaultGameDevices) {
    using Devices = std::vector<WI::AudioOutputDevice>;
    constexpr uint32_t game = WI::kAudioRoleDefaultGame;
    const struct {
        Devices devices;
        unsigned layout;
    } cases[] = {
        {{{game, 0x4}}, 1},
        {{{game, 0x3}}, 2},
        {{{game, 0xB}}, 3},
        {{{game, 0x33}}, 4},
        {{{game, 0x107}}, 4},
        {{{game, 0x3B}}, 5},
        {{{game, 0x3F}}, 6},
        {{{game, 0x60F}}, 6},
        {{{game, 0xFF}}, 8},
        {{{game, 0x63F}}, 8},
        {{{game, 0x7}}, 0},
        {{}, 0},
        {{{game, 0x3}, {game, 0x3F}}, 6},
        {{{game, 0x3F}, {game, 0x3}}, 6},
        {{{game, 0x3}, {game, 0x7}}, 0},  // an unlisted mask ends the query
        {{{WI::kAudioRoleDefaultMultimedia, 0x7}, {game | 0x1, 0x3}}, 2},  // not a game device
        {{{WI::kAudioRoleDefaultConsole, 0xFF}}, 0},
    };
    // Has to run before the loop, which installs output devices. The empty device list in the
    // table is a different case with the same answer, 0.
    EXPECT_EQ(EmGetSpeakerConfiguration(), 0u);  // no audio engine
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        WI::AudioSetOutputDevices(c.devices);
        // Role flags are tested by bit: a multimedia device with the unlisted mask 0x7 is passed
        // over, and a game device with an extra role bit still counts, giving 2.
        EXPECT_EQ(EmGetSpeakerConfiguration(), c.layout);
    }
    EXPECT_EQ(EmAudioOutputHook(), 0);
}

// A real sound device tells the query its channel count through the mask it answers with.
TEST_F(InputDeviceLayerTest, ARealDevicesChannelCountGivesItsSpeakerLayout) {
    // For the counts that have a layout, the layout constant equals the channel count, for example
    // 6 channels and kEmSpeaker5Point1. Counts 7 and 0 have none and give 0.
    const struct {
        int32_t channels;
        unsigned layout;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {8, 8}, {7, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        WI::AudioSetOutputDevices({{WI::kAudioRoleDefaultGame | WI::kAudioRoleDefaultMultimedia,
                                    AudioKit::SpeakerMaskOfChannels(c.channels)}});
        EXPECT_EQ(EmGetSpeakerConfiguration(), c.layout);
    }
    WI::AudioRemoveOutputEngine();
}

}  // namespace
}  // namespace Prelk::Eva
