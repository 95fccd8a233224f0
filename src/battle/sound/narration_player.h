// The announcer's voice: one kept game sound player that speaks one line at a time from the
// battle's narration sheets. A line waits for its cue's delay (the cue's user data) and plays
// only when it outranks the line playing and the one about to start; lines about a fighter pan
// towards it and, for the fighters' own narration, stop when that fighter goes down or is hit.
// Missing sheets make the player inert. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Game::Battle::Sound {

// The delay in frames a cue's user data asks for: leading spaces, one optional '-', then
// digits; anything else ends the number, no text is 0. Long digit runs saturate.
int32_t ParseCueDelay(const char* text);

class INarrationPlayer {
public:
    virtual void Release() { delete this; }
    virtual void Request(int32_t cue, int32_t priority, int32_t side, const float* position) = 0;
    virtual void Stop(int32_t mode) = 0;
    virtual void Pause(int32_t flag) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Update() = 0;
    virtual ~INarrationPlayer() = default;
};

class NarrationPlayer final : public INarrationPlayer {
public:
    struct Line {
        int32_t cue = -1;
        int32_t priority = -1;
        int32_t delay = 0;
        int32_t side = -1;
        const float* position = nullptr;

        bool IsSet() const { return cue != -1; }
    };

    // Sheets A and B (-1 absent); selection 0 always speaks from A, 1 and 2 from the sheet of
    // the line's side.
    NarrationPlayer(int32_t sheetA, int32_t sheetB, int32_t selection);
    ~NarrationPlayer() override;
    NarrationPlayer(const NarrationPlayer&) = delete;
    NarrationPlayer& operator=(const NarrationPlayer&) = delete;

    void Request(int32_t cue, int32_t priority, int32_t side, const float* position) override;
    void Stop(int32_t mode) override;
    void Pause(int32_t flag) override;
    bool IsPlaying() const override;
    void Update() override;

    bool HasSheets() const { return sheets_[0] != -1 || sheets_[1] != -1; }
    // Inspection.
    const Line& GetPlayingLine() const { return playing_; }
    const Line& GetNextLine() const { return next_; }
    const std::vector<Line>& GetQueue() const { return queue_; }
    int32_t GetPlayer() const { return player_; }

private:
    int32_t SheetFor(int32_t side) const;
    bool Outranks(int32_t priority) const {
        return priority > playing_.priority && priority > next_.priority;
    }

    int32_t sheets_[2];
    int32_t player_;
    int32_t selection_;
    Line playing_;
    Line next_;
    std::vector<Line> queue_;
};

}  // namespace Prelk::Game::Battle::Sound
