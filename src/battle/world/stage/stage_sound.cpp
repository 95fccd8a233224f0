/*
 * Plays a stage's cues on a fixed set of voices, and one ambient cue on a player of its own. Load
 * creates the players and cue sheets, InitCueInfo sizes the table that cue numbers index, and Play
 * puts a cue on a voice. Each Update counts as one frame: it sets the voices' parameters and
 * volumes, frees voices that have ended, then steps the ambient state machine and applies its
 * level. A voice with a negative cue is free, and bit 0 of its flags marks changes still to be
 * passed on with UpdatePlayer. Release undoes Load and may be repeated.
 */
#include "battle/world/stage/stage_sound.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/world/stage/stage_pack.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Stage {

namespace {

constexpr float kPi = 3.14159265f;
// Flow states the voices follow: the finish fades them, the results and the idle flow mute
// them, the intro scales them by the frame step.
constexpr int32_t kFlowIntro = 0;
constexpr int32_t kFlowFinish = 3;
constexpr int32_t kFlowFadeOut = 5;
constexpr int32_t kFlowMuted[] = {8, 9, 16};
constexpr float kFadeOutFrames = 150.0f;
constexpr float kSilence = 1e-5f;
// The finish flag that silences the stage, except on the stage that keeps its sound.
constexpr uint32_t kFinishSilences = 0x4;
constexpr int32_t kStageKeepingSound = 9;
constexpr int32_t kStopMode = 1;

// CueParamKindFromName returns the index plus one, so the order here decides the kinds: "DISTANCE"
// is 1 and "X POS" is 5.
constexpr const char* kParamNames[] = {"DISTANCE", "INV DISTANCE", "2D PAN", "3D PAN", "X POS"};

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// (x, z) of v normalised when not zero.
void NormaliseXZ(float* x, float* z) {
    const float length = std::sqrt(*x * *x + *z * *z);
    if (length != 0.0f) {
        *x /= length;
        *z /= length;
    }
}

// The signed angle between the facing and the direction to the position, in X-Z.
float SignedAngle(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                  const Eva::EmVector4& facing) {
    float sx = position.x - eye.x;
    float sz = position.z - eye.z;
    NormaliseXZ(&sx, &sz);
    // The clamp keeps c in 0..1, so acos answers 0 to pi/2 and a source behind the eye counts as
    // one fully to the side.
    const float c = Clamp01(facing.x * sx + facing.y * 0.0f + facing.z * sz);
    // Gives the side that acos cannot tell. Facing +Z with the source towards +X makes it 1, so
    // the angle stays positive and the pan ends above 0.5.
    const float cross = facing.z * sx - facing.x * sz;
    float angle = std::acos(c);
    if (cross < 0.0f) angle = -angle;
    return angle;
}

// When eye and target share the same X and Z the result is a zero vector, not a division by zero.
Eva::EmVector4 FacingXZ(const Eva::EmVector4& eye, const Eva::EmVector4& target) {
    Eva::EmVector4 f{target.x - eye.x, 0.0f, target.z - eye.z, 0.0f};
    NormaliseXZ(&f.x, &f.z);
    return f;
}

}  // namespace

int32_t CueParamKindFromName(const char* name) {
    if (name == nullptr) return kParamNone;
    // The limit is the length of kParamNames written by hand, so a new name needs it raised too.
    for (int32_t i = 0; i < 5; ++i)
        if (strcasecmp(name, kParamNames[i]) == 0) return i + 1;
    return kParamNone;
}

Sound::~Sound() {
    Release();
}

// Creates just what still has a negative handle, so a second call keeps the existing players and
// sheets. A sheet whose entry is not in the pack stays negative and is looked for again next time.
void Sound::Load(const uint8_t* pack, size_t packSize) {
    for (int32_t& player : voicePlayers_)
        if (player < 0) player = Game::Sound::CreatePlayer();
    if (ambientPlayer_ < 0) ambientPlayer_ = Game::Sound::CreatePlayer();
    uint32_t size = 0;
    if (commonSheet_ < 0)
        if (const uint8_t* data = GetPackEntry(pack, packSize, "SND_CMN.csb", &size))
            commonSheet_ = Game::Sound::LoadCueSheet(data, size, "SND_CMN.csb");
    if (ambientSheet_ < 0)
        if (const uint8_t* data = GetPackEntry(pack, packSize, "SND_AMB.csb", &size))
            ambientSheet_ = Game::Sound::LoadCueSheet(data, size, "SND_AMB.csb");
    // Until this is set, Update handles the voices and leaves the ambient player alone.
    ambientLoaded_ = true;
    ambientState_ = AmbientState::kIdle;
    ambientLevel_ = 0.0f;
}

void Sound::InitCueInfo(int32_t count) {
    // Cleared before the check, so a refused count leaves an empty table, and Play and
    // SetParameter then return early for any cue.
    cueInfos_.clear();
    // Too many entries act as a failed allocation: no table.
    if (count <= 0 || count > kMaxCueInfos) return;
    cueInfos_.resize(static_cast<size_t>(count));
}

Sound::CueInfo* Sound::GetCueInfo(int32_t n) {
    // The pointer goes into the vector, so it must not be kept across InitCueInfo or Release.
    return n >= 0 && n < GetCueInfoCount() ? &cueInfos_[static_cast<size_t>(n)] : nullptr;
}

// Resets the record but does not stop the player: callers that cut off a sound call StopPlayer
// first. The position is left as it was.
void Sound::FreeVoice(int32_t i) {
    voices_[i].cue = -1;
    voices_[i].playFrames = 0;
    voices_[i].flags = 0;
}

// Takes the first free voice, else cuts off the one that has played longest. Looped cues are
// passed over, so the answer is -1 when they hold all the voices. With play counts 10, 40 and 40
// and no loops, the third voice is taken.
int32_t Sound::AcquireVoice() {
    for (int32_t i = 0; i < kStageVoices; ++i)
        if (voices_[i].cue < 0) return i;
    int32_t answer = -1;
    for (int32_t i = 0; i < kStageVoices; ++i) {
        const CueInfo* info = GetCueInfo(voices_[i].cue);
        if (info != nullptr && (info->flags & kCueLooped) != 0) continue;
        // On equal counts the later voice.
        if (answer < 0 || voices_[i].playFrames >= voices_[answer].playFrames) answer = i;
    }
    if (answer < 0) return -1;
    Game::Sound::StopPlayer(voicePlayers_[answer], kStopMode);
    FreeVoice(answer);
    return answer;
}

// Leaves the play count and flags to the caller. The voices' cues come from the same sheet as the
// ambient ones.
void Sound::StartOn(int32_t voice, int32_t cue) {
    voices_[voice].cue = cue;
    Game::Sound::PlayCue(ambientSheet_, cue, kVoiceCategory, voicePlayers_[voice]);
}

void Sound::Play(int32_t cue, const float* position) {
    const CueInfo* info = GetCueInfo(cue);
    if (info == nullptr) return;
    int32_t voice = info->voice;
    // A cue with a valid voice of its own goes straight to it, busy or not; any other number means
    // whichever voice AcquireVoice gives.
    if (voice < 0 || voice >= kStageVoices) voice = AcquireVoice();
    if (voice < 0) return;
    Voice& v = voices_[voice];
    for (int k = 0; k < 4; ++k) v.position[k] = position != nullptr ? position[k] : 0.0f;
    v.playFrames = 0;
    StartOn(voice, cue);
    // Makes the next Update call UpdatePlayer even when the cue has no parameters.
    v.flags |= 1u;
}

void Sound::Stop(int32_t cue) {
    for (int32_t i = 0; i < kStageVoices; ++i) {
        // The first test keeps a negative cue from matching the free voices, which are marked with
        // -1.
        if (voices_[i].cue < 0 || voices_[i].cue != cue) continue;
        Game::Sound::StopPlayer(voicePlayers_[i], kStopMode);
        FreeVoice(i);
    }
}

void Sound::StopAll() {
    for (int32_t i = 0; i < kStageVoices; ++i) {
        if (voices_[i].cue < 0) continue;
        Game::Sound::StopPlayer(voicePlayers_[i], kStopMode);
        FreeVoice(i);
    }
}

void Sound::SetParameter(int32_t cue, const char* name, float value) {
    // The table lookup also rejects negative cues, which would otherwise match free voices below.
    if (GetCueInfo(cue) == nullptr || name == nullptr) return;
    for (int32_t i = 0; i < kStageVoices; ++i) {
        if (voices_[i].cue != cue) continue;
        Game::Sound::SetPlayerAisac(voicePlayers_[i], name, value);
        // The value is passed on by UpdatePlayer in the next Update that finds the voice playing.
        voices_[i].flags |= 1u;
    }
}

void Sound::ResetVoices() {
    for (int32_t i = 0; i < kStageVoices; ++i)
        if (voices_[i].cue >= 0) Game::Sound::ResetPlayer(voicePlayers_[i]);
}

// The reset must come first: StopAll frees the voices, and ResetVoices skips free ones.
void Sound::Shutdown() {
    ResetVoices();
    StopAll();
}

void Sound::RestartLooped() {
    for (int32_t i = 0; i < GetCueInfoCount(); ++i) {
        const CueInfo& info = cueInfos_[static_cast<size_t>(i)];
        if ((info.flags & kCueLooped) == 0) continue;
        int32_t voice = info.voice;
        if (voice < 0 || voice >= kStageVoices) voice = AcquireVoice();
        if (voice < 0) return;
        // The position is not set here, so the cue sounds from wherever this voice was last
        // placed.
        voices_[voice].playFrames = 0;
        StartOn(voice, i);
    }
}

// Straight ahead gives 0.5. As SignedAngle stays within pi/2 either way, the sides reach 0 and 1.
float Sound::PanAround(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                       const Eva::EmVector4& facing) {
    return SignedAngle(position, eye, facing) / kPi + 0.5f;
}

// Half the swing of PanAround: the same angles give 0.25 to 0.75.
float Sound::PanFull(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                     const Eva::EmVector4& facing) {
    return SignedAngle(position, eye, facing) / (2.0f * kPi) + 0.5f;
}

float Sound::Calc2DPan(const Eva::EmVector4& position, const Eva::EmVector4& eye,
                       const Eva::EmVector4& target) {
    // The facing normalised in three dimensions: its height counts in the length.
    Eva::EmVector4 f{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (length != 0.0f) {
        f.x /= length;
        f.y /= length;
        f.z /= length;
    }
    return Clamp01(PanAround(position, eye, f));
}

float Sound::Calc3DPan(const Eva::EmVector4& position, const Eva::EmVector4& eye) {
    float dx = position.x - eye.x;
    float dz = position.z - eye.z;
    NormaliseXZ(&dx, &dz);
    // Measured against the world axes, not the camera's facing. asin covers just the half with dz
    // >= 0, so the next line mirrors the rest: dx = 1, dz = 0 gives pi/2 and a pan of 0.75, while
    // dx = -0.6, dz = -0.8 gives about -2.5 and a pan of 0.10.
    float a = std::asin(std::clamp(dx, -1.0f, 1.0f));
    if (dz < 0.0f) a = dx >= 0.0f ? kPi - a : -kPi - a;
    return Clamp01(a / kPi * 0.5f + 0.5f);
}

float Sound::CalcDistance(const Eva::EmVector4& position, const Eva::EmVector4& eye) {
    const float dx = position.x - eye.x;
    const float dz = position.z - eye.z;
    return std::sqrt(dx * dx + dz * dz);
}

void Sound::UpdateVoiceParameters(int32_t voice, const SoundFrame& frame) {
    Voice& v = voices_[voice];
    const CueInfo* info = GetCueInfo(v.cue);
    // Without a camera the parameters are not recalculated.
    if (info != nullptr && !info->params.empty() && frame.camera) {
        const Eva::EmVector4 voiceAt{v.position[0], v.position[1], v.position[2], 1.0f};
        const Eva::EmVector4 facing = FacingXZ(frame.eye, frame.target);
        for (const CueParam& p : info->params) {
            if (p.kind == kParamNone) continue;
            // A sound set on a prop comes from its bone, wherever the prop has moved.
            Eva::EmVector4 source = voiceAt;
            float at[3];
            // If the prop or its node gives no position, the source stays where Play put the
            // voice.
            if (p.source.held && frame.props != nullptr &&
                frame.props->GetPropNode(p.source, p.node, at))
                source = Eva::EmVector4{at[0], at[1], at[2], 1.0f};
            float value = 0.5f;
            const float distance = CalcDistance(source, frame.eye);
            // With range 20 and distance 5 the ratio is 0.25 and the inverse 0.75. A range of 0 or
            // less uses the distance itself, so it reads 1 from one unit on.
            const float ratio = Clamp01(p.range > 0.0f ? distance / p.range : distance);
            switch (p.kind) {
                case kParamDistance: value = ratio; break;
                case kParamInvDistance: value = 1.0f - ratio; break;
                case kParamPan2D: value = PanAround(source, frame.eye, facing); break;
                case kParamPan3D: value = PanFull(source, frame.eye, facing); break;
                case kParamXPos:
                    // Follows the eye, not the source: with range 10 an eye at X = 5 gives 0.75,
                    // and X from -10 to 10 fills 0..1.
                    value = p.range != 0.0f ? frame.eye.x / (2.0f * p.range) + 0.5f
                                            : frame.eye.x + 0.5f;
                    break;
                default: break;
            }
            Game::Sound::SetPlayerAisac(voicePlayers_[voice], p.name, Clamp01(value));
            v.flags |= 1u;
        }
    }
    // Stands outside the block above so that changes from Play and SetParameter are passed on too,
    // with or without a camera.
    if ((v.flags & 1u) != 0) {
        Game::Sound::UpdatePlayer(voicePlayers_[voice]);
        v.flags &= ~1u;
    }
}

void Sound::UpdateVoiceVolumes(const SoundFrame& frame) {
    // Outside battle the voices get full volume and volumeLevel_ is left untouched.
    float v = 1.0f;
    bool mute = false;
    if (frame.battle) {
        if (frame.flow == kFlowFadeOut) {
            // The level carries over between calls, so the fade takes 150 updates from 1. Any flow
            // that neither fades nor mutes puts it back to 1 at once.
            volumeLevel_ -= 1.0f / kFadeOutFrames;
            // 150 float steps of 1/150 leave a rounding remainder, not silence.
            if (volumeLevel_ < kSilence) volumeLevel_ = 0.0f;
        } else if (std::find(std::begin(kFlowMuted), std::end(kFlowMuted), frame.flow) !=
                   std::end(kFlowMuted)) {
            volumeLevel_ = 0.0f;
        } else {
            volumeLevel_ = 1.0f;
        }
        // Checked after the flow so that it overrides it. The mute flag also beats kCueKeepVolume
        // below, which a level of 0 alone would not.
        if (frame.stage != kStageKeepingSound && (frame.finishFlags & kFinishSilences) != 0) {
            volumeLevel_ = 0.0f;
            mute = true;
        }
        // The frame step scales the finish flow: a step of 0.5 halves the volume and 0 silences
        // it.
        v = volumeLevel_ * (frame.flow == kFlowFinish ? frame.step : 1.0f);
    }
    for (int32_t i = 0; i < kStageVoices; ++i) {
        if (voices_[i].cue < 0) continue;
        float volume = v;
        if (Game::Sound::IsPlaying(voicePlayers_[i])) {
            // This count is what AcquireVoice compares to find the longest-playing voice.
            ++voices_[i].playFrames;
            UpdateVoiceParameters(i, frame);
            const CueInfo* info = GetCueInfo(voices_[i].cue);
            if (info != nullptr && (info->flags & kCueKeepVolume) != 0 && !mute) volume = 1.0f;
        } else {
            // Cues that end by themselves are noticed here, which makes the voice available to
            // AcquireVoice again.
            FreeVoice(i);
        }
        Game::Sound::SetPlayerVolume(voicePlayers_[i], volume);
    }
}

void Sound::StopAmbient() {
    Game::Sound::StopPlayer(ambientPlayer_, kStopMode);
    ambientLevel_ = 0.0f;
    ambientState_ = AmbientState::kIdle;
}

void Sound::StepAmbient(const SoundFrame& f) {
    // Starts from level 0 because the states entered next fade in from there.
    const auto play = [this](int32_t cue, AmbientState next) {
        Game::Sound::PlayCue(ambientSheet_, cue, kAmbientCategory, ambientPlayer_);
        ambientLevel_ = 0.0f;
        ambientState_ = next;
    };
    switch (ambientState_) {
        case AmbientState::kIdle:
            if (f.flow == kFlowIntro) {
                play(kAmbientIntroCue, AmbientState::kIntroFadeIn);
            } else if (f.flow == kFlowFinish &&
                       (f.knockOut == 2 || f.winner >= 0 || f.result >= 0) &&
                       (f.finishFlags & kFinishSilences) == 0) {
                ambientLevel_ = 0.0f;
                ambientState_ = AmbientState::kWaitEnding;
            }
            break;
        case AmbientState::kIntroFadeIn:
            ambientLevel_ += 1.0f / 30.0f;
            if (ambientLevel_ >= 1.0f) {
                ambientLevel_ = 1.0f;
                ambientState_ = AmbientState::kIntroHold;
            } else if (f.flow != kFlowIntro) {
                // The fade-out goes on from the level reached: leaving the intro at 0.5 takes
                // about 65 steps of 1/130.
                ambientState_ = AmbientState::kIntroFadeOut;
            }
            break;
        case AmbientState::kIntroHold:
            if (f.flow != kFlowIntro) ambientState_ = AmbientState::kIntroFadeOut;
            break;
        case AmbientState::kIntroFadeOut:
            ambientLevel_ -= 1.0f / 130.0f;
            if (ambientLevel_ <= 0.0f) StopAmbient();
            break;
        case AmbientState::kWaitEnding:
            if (f.knockOut == 7) {
                play(kAmbientEndingCue, AmbientState::kEndingFadeIn);
            } else if (f.step == 0.0f) {
                ambientLevel_ = 0.0f;
                ambientState_ = AmbientState::kWaitResume;
            }
            break;
        case AmbientState::kWaitResume:
            if (f.step > 0.0f) play(kAmbientEndingCue, AmbientState::kEndingFadeIn);
            break;
        case AmbientState::kEndingFadeIn:
            ambientLevel_ += 1.0f / 30.0f;
            if (ambientLevel_ >= 1.0f) {
                ambientLevel_ = 1.0f;
                ambientState_ = AmbientState::kEndingHold;
            }
            break;
        case AmbientState::kEndingHold:
            // The order sets the priority: a knockOut of 0 wins over a stopped step, and that over
            // the fade-out flow.
            if (f.knockOut == 0)
                ambientState_ = AmbientState::kFadeOutFast;
            else if (f.step == 0.0f)
                ambientState_ = AmbientState::kFadeOutSlow;
            else if (f.flow == kFlowFadeOut)
                ambientState_ = AmbientState::kFadeOutLong;
            break;
        case AmbientState::kFadeOutFast:
        case AmbientState::kFadeOutSlow: {
            const float rate = ambientState_ == AmbientState::kFadeOutFast ? 7.0f : 60.0f;
            ambientLevel_ = std::max(ambientLevel_ - 1.0f / rate, 0.0f);
            // At level 0 the player is stopped only once knockOut is 0; until then the state stays
            // here in silence.
            if (ambientLevel_ == 0.0f && f.knockOut == 0) StopAmbient();
            break;
        }
        case AmbientState::kFadeOutLong:
            ambientLevel_ -= 1.0f / 150.0f;
            if (ambientLevel_ <= 0.0f) StopAmbient();
            break;
    }
}

void Sound::Update(const SoundFrame& frame) {
    UpdateVoiceVolumes(frame);
    if (!ambientLoaded_) return;
    // Done before StepAmbient so that the intro cue can start in this same call.
    if (frame.battleFrame == 0.0f) {
        ambientState_ = AmbientState::kIdle;
        ambientLevel_ = 0.0f;
    }
    StepAmbient(frame);
    Game::Sound::SetPlayerVolume(ambientPlayer_, ambientLevel_);
}

// Players are stopped before their sheets are released, and destroyed last. The handles end at -1,
// so a later call, such as the destructor's, finds nothing left to free and Load can start afresh.
void Sound::Release() {
    ResetVoices();
    StopAll();
    if (ambientPlayer_ >= 0) {
        Game::Sound::ResetPlayer(ambientPlayer_);
        Game::Sound::StopPlayer(ambientPlayer_, kStopMode);
    }
    ambientLoaded_ = false;
    if (ambientSheet_ >= 0) Game::Sound::ReleaseCueSheet(ambientSheet_);
    if (commonSheet_ >= 0) Game::Sound::ReleaseCueSheet(commonSheet_);
    ambientSheet_ = commonSheet_ = -1;
    cueInfos_.clear();
    for (int32_t& player : voicePlayers_) {
        if (player >= 0) Game::Sound::DestroyPlayer(player);
        player = -1;
    }
    if (ambientPlayer_ >= 0) Game::Sound::DestroyPlayer(ambientPlayer_);
    ambientPlayer_ = -1;
}

}  // namespace Prelk::Game::Battle::Stage
