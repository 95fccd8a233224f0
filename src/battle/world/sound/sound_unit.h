// The battle sound unit (battle unit 6). Least form: keeps what it was told (stop flags, music
// and system-sound requests, fades, the music tension) without playing anything; cue sheets and
// narration are left out.
#pragma once

#include <cstdint>

#include "battle/base/unit.h"
#include "battle/world/sound/sound_world_link.h"

namespace Prelk::Game::Battle::Sound {

class Unit : public Battle::IUnit, public ISoundWorldLink {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    // The battle system's stop flags, every frame.
    virtual void ReceiveStopFlags(uint32_t flags) { stopFlags_ = flags; }
    virtual void StopBgm() { bgmPlaying_ = false; }
    // Every player and the narration.
    virtual void StopAll() {
        bgmPlaying_ = false;
        ++stopAllCount_;
    }
    virtual void FadeOut(float frames) { fadeFrames_ = frames; }
    virtual void PlaySystemSound(int32_t id) { lastSystemSound_ = id; }
    virtual void StartBattleMusic(bool variant) {
        bgmPlaying_ = true;
        bgmVariant_ = variant;
    }
    // The flow's and the referee's sounds (least form: nothing plays). A sound of the system
    // bank on one of the unit's players, answering a handle the caller may stop (0 none); the
    // rival cue of a side's introduction; the referee's announcer and music cues, one per
    // channel (a new cue stops the channel's last); the round-end call and the finish call.
    virtual int32_t PlayOnPlayer(int32_t /*player*/, int32_t /*id*/) { return 0; }
    virtual void StopHandle(int32_t /*handle*/) {}
    virtual void PlayRivalCue(int32_t /*side*/) {}
    virtual void PlayCue(int32_t /*channel*/, int32_t /*cue*/) {}
    virtual void StopCue(int32_t /*channel*/) {}
    virtual void RoundEnd(float /*duration*/, bool /*matchOrStop*/) {}
    virtual void Finish(bool /*stop*/) {}
    // The world step's music tension, 0 to 2, every frame.
    void SetMusicTension(int32_t level) override { musicTension_ = level; }
    int32_t GetMusicTension() const { return musicTension_; }
    // The word the battle system keeps in its training snapshot.
    int32_t GetStateWord() const { return stateWord_; }
    void SetStateWord(int32_t word) { stateWord_ = word; }

    uint32_t GetStopFlags() const { return stopFlags_; }
    bool IsBgmPlaying() const { return bgmPlaying_; }
    int32_t GetLastSystemSound() const { return lastSystemSound_; }
    int32_t GetStopAllCount() const { return stopAllCount_; }
    float GetFadeFrames() const { return fadeFrames_; }

private:
    uint32_t stopFlags_ = 0;
    bool bgmPlaying_ = false;
    bool bgmVariant_ = false;
    int32_t lastSystemSound_ = -1;
    int32_t stopAllCount_ = 0;
    int32_t stateWord_ = 0;
    float fadeFrames_ = 0.0f;
    int32_t musicTension_ = 0;
};

}  // namespace Prelk::Game::Battle::Sound
