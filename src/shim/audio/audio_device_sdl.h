// The audio kit stand-in's real output: SDL2's default audio device, fed 48 kHz 16-bit stereo
// from the output's blocks on SDL's audio thread (SDL converts to whatever the device takes).
// The speaker query (shim/input/audio_devices.h) then answers with the device's own channel
// layout. Only this file includes SDL's audio header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shim/audio/audio_output.h"

namespace Prelk::AudioKit {

// Null (and *why says so) when SDL has no audio driver or no device opens.
std::unique_ptr<DeviceSink> OpenSdlAudioDevice(std::string* why);

// The speaker channel mask of a device with `channels` channels, as the speaker query reads
// it (0 for a count it has no layout for).
uint32_t SpeakerMaskOfChannels(int32_t channels);

}  // namespace Prelk::AudioKit
