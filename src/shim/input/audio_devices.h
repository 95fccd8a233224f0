// Audio output device query stand-in: the device list of the audio engine object that the sound
// middleware's output creates, each device with its role and speaker channel mask. Tests set the
// devices (which creates the engine object) or remove the engine.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::WinInput {

// Device roles (bits).
constexpr uint32_t kAudioRoleDefaultConsole = 0x1;
constexpr uint32_t kAudioRoleDefaultMultimedia = 0x2;
constexpr uint32_t kAudioRoleDefaultCommunications = 0x4;
constexpr uint32_t kAudioRoleDefaultGame = 0x8;

constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioErrInvalidCall = static_cast<int32_t>(0x88960001);

struct AudioDeviceDetails {
    char16_t displayName[256] = {};
    uint32_t role = 0;
    uint16_t channels = 0;
    uint32_t channelMask = 0;
};

class IAudioEngine {
public:
    virtual int32_t GetDeviceCount(uint32_t* count) = 0;
    virtual int32_t GetDeviceDetails(uint32_t index, AudioDeviceDetails* details) = 0;

protected:
    virtual ~IAudioEngine() = default;
};

struct AudioOutputDevice {
    uint32_t role = 0;
    uint32_t channelMask = 0;
};

// The engine object of the sound output, null when none was created.
IAudioEngine* GetOutputAudioEngine();

// Test control.
void AudioSetOutputDevices(std::vector<AudioOutputDevice> devices);
void AudioRemoveOutputEngine();

}  // namespace Prelk::WinInput
