// The character select's sound requests.
#include "data/menu/select/window_sound_manager.h"

#include "data/menu/menu_resources.h"
#include "data/menu/select/select_info.h"
#include "engine/em_random.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents::CharaSelect {

namespace {

// Indexed by id + variant: each of the ids 2, 5, ..., 20 starts three cues, player 0's,
// player 1's and a one-player screen's.
constexpr int32_t kCueTable[kSoundTableSize] = {0,  23, 1,  4,  7,  2,  5,  8,  3,  6,  9,  14,
                                                17, 11, 13, 16, 10, 15, 18, 12, 21, 22, 20, 27};
constexpr int32_t kCursorCuePlayer0 = 1;
constexpr int32_t kCursorCuePlayer1 = 4;
constexpr int32_t kTwoPlayerBgm = 1;
constexpr int32_t kOtherBgm = 0;
constexpr int32_t kOnePlayerVariant = 2;

}  // namespace

// Stricter than IsReady: without a player this is false while IsReady is true, so a silent screen
// counts as ready, yet the play methods leave before they touch the null pointer.
bool MovieWindowSoundManager::Loaded() const {
    return player_ != nullptr && player_->IsLoaded();
}

void MovieWindowSoundManager::Acquire() {
    // The manager counts its own use: another screen may hold the player already loaded, and
    // this screen's release must give back only what it took.
    if (player_ == nullptr || held_) return;
    player_->Acquire();
    held_ = true;
}

// A call without an earlier Acquire, or a second one, does nothing. The destructor does not
// release, so the owner has to call this.
void MovieWindowSoundManager::Release() {
    if (player_ == nullptr || !held_) return;
    player_->Release(false);
    held_ = false;
}

bool MovieWindowSoundManager::IsReady() const {
    return player_ == nullptr || player_->IsLoaded();
}

void MovieWindowSoundManager::StartBgm() {
    if (!Loaded()) return;
    const bool bothPlay =
        (flags_ & (kPlayer0Takes | kPlayer1Takes)) == (kPlayer0Takes | kPlayer1Takes);
    const bool shared = (flags_ & kSharedController) != 0;
    const bool bothRemote =
        (flags_ & (kPlayer0Remote | kPlayer1Remote)) == (kPlayer0Remote | kPlayer1Remote);
    // One remote side still gets the two-player music; a shared controller, both sides remote or a
    // missing second player gives the other.
    player_->PlayBgm(bothPlay && !shared && !bothRemote ? kTwoPlayerBgm : kOtherBgm);
}

bool MovieWindowSoundManager::PlaySe(int32_t cue) {
    if (!Loaded()) return false;
    // A side that is not played here moves its cursor silently.
    if (cue == kCursorCuePlayer0 && (flags_ & kPlayer0NotLocal) != 0) return false;
    // Cues 1 and 4 are what id 2 gives on a two-player screen. With one player it gives cue 7,
    // which neither test mutes.
    if (cue == kCursorCuePlayer1 && (flags_ & kPlayer1NotLocal) != 0) return false;
    return player_->PlaySe(cue);
}

bool MovieWindowSoundManager::PlayVoice() {
    if (!Loaded()) return false;
    // 27 is both the table's marker and the base of the voice cues, so a draw of 3 plays cue 30.
    return player_->PlayVoice(kRandomVoiceCue +
                              Eva::EmRandom::GetInstance().NextBelow(kVoiceCueCount));
}

int32_t MovieWindowSoundManager::CueFor(uint32_t flags, int32_t variant, int32_t id) {
    if (id < 0 || id >= kSoundTableSize) return -1;
    const int32_t entry = kCueTable[id];
    const bool twoPlayers =
        (flags & (kPlayer0Takes | kPlayer1Takes)) == (kPlayer0Takes | kPlayer1Takes);
    // Without two players the variant becomes 2: id 2 reads index 4, cue 7. With two players
    // variant 1 reads index 3, cue 4. Ids 0, 1 and 23 keep the variant passed in.
    if (entry != 0 && entry != 23 && entry != kRandomVoiceCue && !twoPlayers)
        variant = kOnePlayerVariant;
    // The sum is made in 64 bits because a variant near the int32 limit would overflow. Id 23 with
    // variant 1 gives 24 and is refused.
    const int64_t index = int64_t{id} + variant;
    if (index < 0 || index >= kSoundTableSize) return -1;
    return kCueTable[index];
}

bool MovieWindowSoundManager::RequestSound(int32_t variant, int32_t id) {
    const int32_t cue = CueFor(flags_, variant, id);
    if (cue < 0) return false;
    if (cue == kRandomVoiceCue)
        PlayVoice();
    else
        PlaySe(cue);
    // True means the table had a cue, not that it sounded: a muted cursor or an unloaded player
    // ends here too.
    return true;
}

GFx::Value MovieWindowSoundManager::AnswerSoundRequest(const GFx::ValueArray& args) {
    int32_t id = 0;
    int32_t variant = 0;
    // The movie sends the id first and the variant second, the reverse of RequestSound's
    // parameters.
    const bool read = Game::MovieArgToInt(args, 0, &id) && Game::MovieArgToInt(args, 1, &variant);
    if (read && RequestSound(variant, id)) return GFx::Value("request sound external interface.");
    return GFx::Value("error request sound.");
}

}  // namespace Prelk::GameEvents::CharaSelect
