// Audio output device query stand-in.
#include "shim/input/audio_devices.h"

#include <bit>

namespace Prelk::WinInput {
namespace {

// Keeps one static engine object whose device list the test functions replace or clear, and
// answers the count and detail queries from that list. The getter hands the object out only while
// `present` is set, so an engine with no devices differs from no engine.
class Engine final : public IAudioEngine {
public:
    int32_t GetDeviceCount(uint32_t* count) override {
        if (count == nullptr) return kAudioErrInvalidCall;
        *count = static_cast<uint32_t>(devices.size());
        return kAudioOk;
    }
    int32_t GetDeviceDetails(uint32_t index, AudioDeviceDetails* details) override {
        if (details == nullptr || index >= devices.size()) return kAudioErrInvalidCall;
        *details = AudioDeviceDetails{};
        details->role = devices[index].role;
        details->channelMask = devices[index].channelMask;
        // One channel per speaker bit: a mask of 0x3F gives 6.
        details->channels = static_cast<uint16_t>(std::popcount(devices[index].channelMask));
        return kAudioOk;
    }

    std::vector<AudioOutputDevice> devices;
    bool present = false;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

}  // namespace

IAudioEngine* GetOutputAudioEngine() {
    return TheEngine().present ? &TheEngine() : nullptr;
}

void AudioSetOutputDevices(std::vector<AudioOutputDevice> devices) {
    TheEngine().devices = std::move(devices);
    TheEngine().present = true;
}

void AudioRemoveOutputEngine() {
    // A pointer fetched earlier stays valid and now counts zero devices.
    TheEngine().devices.clear();
    TheEngine().present = false;
}

}  // namespace Prelk::WinInput
