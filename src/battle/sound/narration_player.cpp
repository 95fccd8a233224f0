/*
 * Plays narration lines one at a time, with priorities deciding what is heard. Request puts a line
 * with a positive delay into queue_ and lets any other compete at once for next_, the single slot
 * for the line about to start. Update, called once a frame, counts the delays down, starts next_
 * on the player, and afterwards pans, cuts or clears the playing line. Both playing_ and next_
 * feed Outranks, so clearing them is what lets lower priorities speak again.
 */
#include "battle/sound/narration_player.h"

#include <cstddef>
#include <limits>

#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_pan.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Sound {

namespace {
constexpr int32_t kNarrationCategory = 7;
constexpr int32_t kGuardStunKind = 22;
}  // namespace

int32_t ParseCueDelay(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    const bool negative = *text == '-';
    if (negative) ++text;
    int64_t value = 0;
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits. The result
        // stops at INT_MAX or -INT_MAX, so the final cast always fits.
        if (value > kLimit) value = kLimit;  // cue sheets are data: saturate, never overflow
    }
    return static_cast<int32_t>(negative ? -value : value);
}

NarrationPlayer::NarrationPlayer(int32_t sheetA, int32_t sheetB, int32_t selection)
    : sheets_{sheetA, sheetB}, player_(Game::Sound::CreatePlayer()), selection_(selection) {
    queue_.reserve(8);
}

NarrationPlayer::~NarrationPlayer() {
    Game::Sound::DestroyPlayer(player_);
}

int32_t NarrationPlayer::SheetFor(int32_t side) const {
    if (selection_ == 0) return sheets_[0];
    // A line without a side has no sheet under selections 1 and 2.
    return side == 0 || side == 1 ? sheets_[side] : -1;
}

void NarrationPlayer::Request(int32_t cue, int32_t priority, int32_t side,
                              const float* position) {
    if (side < -1 || side > 1 || !HasSheets() || cue < 0) return;
    const int32_t delay =
        ParseCueDelay(Game::Sound::GetCueUserData(SheetFor(side), cue));
    // The position pointer is kept, not the floats, and is read each frame while the line plays.
    // The caller's array must outlive the line, its time in the queue included.
    const Line line{cue, priority, delay, side, position};
    // Priority is not checked yet: a delayed line is compared with what plays when it falls due.
    if (delay > 0) {
        queue_.push_back(line);
        return;
    }
    if (Outranks(priority)) next_ = line;
}

void NarrationPlayer::Update() {
    if (!HasSheets()) return;
    // Delayed lines fall due; one that does not outrank what plays or waits is dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        // Lines still waiting are moved forward over those that fell due, keeping their order;
        // kept never passes i, so nothing unread is overwritten.
        Line line = queue_[i];
        if (--line.delay > 0) {
            queue_[kept++] = line;
            continue;
        }
        if (Outranks(line.priority)) next_ = line;
    }
    queue_.resize(kept);

    if (next_.IsSet()) {
        Game::Sound::StopPlayer(player_, 1);
        Game::Sound::PlayCue(SheetFor(next_.side), next_.cue, kNarrationCategory, player_);
        playing_ = next_;
        next_ = Line{};
        return;
    }
    if (!playing_.IsSet()) return;
    if (Game::Sound::IsPlaying(player_)) {
        const IBattleHost* host = GetBattleHost();
        const int32_t side = playing_.side;
        const bool own = selection_ == 1 || selection_ == 2;
        // Reacting in state kind 22 does not cut the line, but being down does in any state.
        if (own && (side == 0 || side == 1) &&
            (host->IsDown(side) ||
             (host->IsReacting(side) && host->GetStateKind(side) != kGuardStunKind))) {
            playing_ = Line{};
            Game::Sound::StopPlayer(player_, 1);
        } else {
            UpdatePan(player_, playing_.position);
        }
        return;
    }
    // The cue has ended or never started. Clearing the line drops its priority, which would
    // otherwise go on blocking equal and lower ones.
    playing_ = Line{};
    Game::Sound::StopPlayer(player_, 1);
}

void NarrationPlayer::Stop(int32_t mode) {
    if (!HasSheets()) return;
    playing_ = Line{};
    next_ = Line{};
    queue_.clear();
    Game::Sound::StopPlayer(player_, mode);
}

void NarrationPlayer::Pause(int32_t flag) {
    if (HasSheets()) Game::Sound::PausePlayer(player_, flag);
}

bool NarrationPlayer::IsPlaying() const {
    return HasSheets() && Game::Sound::IsPlaying(player_);
}

}  // namespace Prelk::Game::Battle::Sound
