// The stage's own sounds: seven voices playing cues of the stage's ambient sheet with per-cue
// parameters recomputed from the camera every frame (distance, pans, the camera's X), the
// oldest non-looped voice stolen when all are busy, looped cues restarted at every battle
// start, voices faded by the battle's flow, and an ambient bed on a player of its own that
// fades in and out with the flow across eleven states. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/world/stage/stage_prop_ref.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Stage {

inline constexpr int32_t kStageVoices = 7;
// A script asking for more cue infos than this gets none (as a failed allocation would).
inline constexpr int32_t kMaxCueInfos = 4096;
// Volume categories of the voices and of the ambient bed.
inline constexpr int32_t kVoiceCategory = 6;
inline constexpr int32_t kAmbientCategory = 2;
// Cue-info flags.
inline constexpr uint32_t kCueLooped = 0x1;
inline constexpr uint32_t kCueKeepVolume = 0x2;
// The ambient cues of the intro and the ending.
inline constexpr int32_t kAmbientIntroCue = 10;
inline constexpr int32_t kAmbientEndingCue = 11;

// Parameter kinds.
enum : int32_t {
    kParamNone = 0,
    kParamDistance = 1,
    kParamInvDistance = 2,
    kParamPan2D = 3,
    kParamPan3D = 4,
    kParamXPos = 5,
};
// The kind of a name ("DISTANCE" to "X POS", letter case ignored); 0 when unknown.
int32_t CueParamKindFromName(const char* name);

// What a frame's update reads of the battle.
struct SoundFrame {
    bool battle = false;  // a battle system runs
    int32_t flow = 16;
    float step = 1.0f;
    uint32_t finishFlags = 0;
    int32_t stage = -1;
    float battleFrame = 0.0f;
    int32_t knockOut = 0;
    int32_t winner = -1;
    int32_t result = -1;
    bool camera = false;
    Eva::EmVector4 eye;
    Eva::EmVector4 target;
    // Where the sources' props are this frame; null: every sound at its voice's position.
    const IPropNodes* props = nullptr;
};

class Sound {
public:
    struct CueParam {
        char name[32] = {};
        int32_t kind = kParamNone;
        PropRef source;  // the prop whose bone `node` the sound comes from; none: the voice
        int32_t node = 0;
        float range = 0.0f;
    };
    struct CueInfo {
        uint32_t flags = 0;
        int32_t voice = -1;  // -1: any free voice
        std::vector<CueParam> params;
    };
    struct Voice {
        float position[4] = {};
        uint32_t flags = 0;  // bit 0: parameters set, the player needs an update
        int32_t cue = -1;
        int32_t playFrames = 0;
    };
    enum class AmbientState {
        kIdle,
        kIntroFadeIn,
        kIntroHold,
        kIntroFadeOut,
        kWaitEnding,
        kWaitResume,
        kEndingFadeIn,
        kEndingHold,
        kFadeOutFast,
        kFadeOutSlow,
        kFadeOutLong,
    };

    static Sound* Create() { return new Sound(); }
    virtual ~Sound();

    // The players, and the two sheets of the pack ("SND_CMN.csb", "SND_AMB.csb") when present.
    void Load(const uint8_t* pack, size_t packSize);
    void InitCueInfo(int32_t count);
    CueInfo* GetCueInfo(int32_t n);
    void Play(int32_t cue, const float* position);
    void Stop(int32_t cue);
    void StopAll();
    void SetParameter(int32_t cue, const char* name, float value);
    // A free voice, else the longest-playing non-looped one (stopped); -1 when all play loops.
    int32_t AcquireVoice();
    void RestartLooped();
    void ResetVoices();
    void Shutdown();
    void Update(const SoundFrame& frame);
    void Release();

    // Pans and distances from a camera.
    static float PanAround(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                           const Eva::EmVector4& facing);
    static float PanFull(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                         const Eva::EmVector4& facing);
    static float Calc2DPan(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                           const Eva::EmVector4& target);
    static float Calc3DPan(const Eva::EmVector4& position, const Eva::EmVector4& eye);
    static float CalcDistance(const Eva::EmVector4& position, const Eva::EmVector4& eye);

    int32_t GetCommonSheet() const { return commonSheet_; }
    int32_t GetAmbientSheet() const { return ambientSheet_; }
    int32_t GetVoicePlayer(int32_t i) const { return voicePlayers_[i]; }
    int32_t GetAmbientPlayer() const { return ambientPlayer_; }
    const Voice& GetVoice(int32_t i) const { return voices_[i]; }
    int32_t GetCueInfoCount() const { return static_cast<int32_t>(cueInfos_.size()); }
    float GetVolumeLevel() const { return volumeLevel_; }
    AmbientState GetAmbientState() const { return ambientState_; }
    float GetAmbientLevel() const { return ambientLevel_; }

private:
    Sound() = default;
    void FreeVoice(int32_t i);
    void StartOn(int32_t voice, int32_t cue);
    void UpdateVoiceVolumes(const SoundFrame& frame);
    void UpdateVoiceParameters(int32_t voice, const SoundFrame& frame);
    void StepAmbient(const SoundFrame& frame);
    void StopAmbient();

    int32_t ambientSheet_ = -1;
    int32_t commonSheet_ = -1;
    int32_t voicePlayers_[kStageVoices] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t ambientPlayer_ = -1;
    Voice voices_[kStageVoices];
    std::vector<CueInfo> cueInfos_;
    float volumeLevel_ = 1.0f;
    bool ambientLoaded_ = false;
    AmbientState ambientState_ = AmbientState::kIdle;
    float ambientLevel_ = 0.0f;
};

}  // namespace Prelk::Game::Battle::Stage
