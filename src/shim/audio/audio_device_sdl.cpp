// SDL2 audio device output.
#include "shim/audio/audio_device_sdl.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "shim/input/audio_devices.h"

namespace Prelk::AudioKit {

namespace {

// ALSA's own error handler prints every step of a failed device search (eight lines on a
// machine without a sound card) before SDL reports the failure the game names in one line.
// SDL loads ALSA at run time, so its handler is reached the same way: through the library SDL
// gets, when there is one.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
    static const bool silenced = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        // The library stays loaded: SDL's use of it keeps the quiet handler.
        return set != nullptr && set(&QuietAlsaErrors) == 0;
    }();
    (void)silenced;
}

class SdlSink final : public DeviceSink {
public:
    SdlSink() : carry_(kBlockFrames * kOutputChannels) {}
    ~SdlSink() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (layoutSet_) WinInput::AudioRemoveOutputEngine();
    }

    bool Open(std::string* why) {
        SilenceAlsaErrors();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *why = SDL_GetError();
            return false;
        }
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;
        want.callback = &SdlSink::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            *why = SDL_GetError();
            return false;
        }
        // The speaker layout is the device's own; the mix stays stereo and SDL spreads it.
        char* name = nullptr;
        SDL_AudioSpec native{};
        int32_t channels = kOutputChannels;
        if (SDL_GetDefaultAudioInfo(&name, &native, 0) == 0) {
            channels = native.channels;
            SDL_free(name);
        }
        WinInput::AudioSetOutputDevices(
            {{WinInput::kAudioRoleDefaultGame | WinInput::kAudioRoleDefaultMultimedia,
              SpeakerMaskOfChannels(channels)}});
        layoutSet_ = true;
        return true;
    }

    void Start(SoundOutput* output) override {
        SDL_LockAudioDevice(device_);
        output_ = output;
        carryLeft_ = 0;
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
    }

    void Stop() override {
        SDL_PauseAudioDevice(device_, 1);
        // Once the lock is held, no callback runs; none runs on the output after this.
        SDL_LockAudioDevice(device_);
        output_ = nullptr;
        SDL_UnlockAudioDevice(device_);
    }

private:
    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlSink*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                          static_cast<uint32_t>(bytes) / sizeof(int16_t));
    }

    // SDL asks for its own block size: whole output blocks are made as needed and what is left
    // of the last waits for the next call.
    void Fill(int16_t* out, uint32_t samples) {
        while (samples > 0) {
            if (output_ == nullptr) {
                std::fill(out, out + samples, int16_t{0});
                return;
            }
            if (carryLeft_ == 0) {
                output_->StepInto(carry_.data());
                carryLeft_ = static_cast<uint32_t>(carry_.size());
            }
            const uint32_t n = std::min(samples, carryLeft_);
            const int16_t* from = carry_.data() + (carry_.size() - carryLeft_);
            std::copy(from, from + n, out);
            out += n;
            samples -= n;
            carryLeft_ -= n;
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    bool layoutSet_ = false;  // the speaker query answers with this device
    SoundOutput* output_ = nullptr;  // under SDL's device lock
    std::vector<int16_t> carry_;
    uint32_t carryLeft_ = 0;
};

}  // namespace

uint32_t SpeakerMaskOfChannels(int32_t channels) {
    switch (channels) {
        case 1:
            return 0x4;
        case 2:
            return 0x3;
        case 3:
            return 0xB;
        case 4:
            return 0x33;
        case 5:
            return 0x3B;
        case 6:
            return 0x3F;
        case 8:
            return 0x63F;
        default:
            return 0;
    }
}

std::unique_ptr<DeviceSink> OpenSdlAudioDevice(std::string* why) {
    auto sink = std::make_unique<SdlSink>();
    if (!sink->Open(why)) return nullptr;
    return sink;
}

}  // namespace Prelk::AudioKit
