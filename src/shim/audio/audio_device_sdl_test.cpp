// The SDL audio device: whatever the machine has, opening it (or failing to) leaves the report
// to the game; the sound library under SDL prints nothing of its own.
#include "shim/audio/audio_device_sdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Prelk::AudioKit {
namespace {

TEST(SdlAudioDevice, OpeningSaysNothingOfItsOwn) {
    // ALSA, the library that prints its device search, is what a machine without a sound
    // server or card meets.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    std::string why;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<DeviceSink> sink = OpenSdlAudioDevice(&why);
    sink.reset();
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(said, "") << (why.empty() ? "the device opened" : why);
}

}  // namespace
}  // namespace Prelk::AudioKit
