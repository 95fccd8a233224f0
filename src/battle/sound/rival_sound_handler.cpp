#include "battle/sound/rival_sound_handler.h"

#include "battle/base/message.h"
#include "battle/sound/narration_player.h"
#include "battle/sound/sound_battle_host.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Sound {

namespace {

constexpr int32_t kBaseCueOffsets[20] = {0, 1,  1,  2,  3,  4,  5,  6,  7,  8,
                                         9, 10, 11, 12, 13, 14, 15, 15, 16, 17};
constexpr int32_t kLinePriorities[kRivalLineCount] = {
    -1, 4, 4, 4, 0, 0, 2, 1, 1, 5, 5, 6, 5, 2, 4, 3, 3, 3, 3, 2,
    2,  2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 4};
constexpr int32_t kRosterSize = 44;
// By fighter: the scenarios of rival value 0 and 1 (equal for fighters with one scenario).
constexpr int32_t kScenarios[kRosterSize][2] = {
    {0, 1},   {2, 3},   {4, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 10},  {11, 11}, {12, 12},
    {14, 14}, {13, 13}, {15, 15}, {16, 17}, {19, 19}, {18, 18}, {20, 20}, {21, 22}, {23, 23},
    {24, 24}, {26, 26}, {27, 28}, {30, 30}, {25, 25}, {29, 29}, {31, 31}, {32, 32}, {33, 33},
    {38, 38}, {37, 37}, {35, 35}, {36, 36}, {39, 39}, {34, 34}, {41, 41}, {40, 40}, {42, 42},
    {43, 43}, {44, 44}, {45, 45}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {27, 27}};
constexpr int32_t kLinePoint = 3;

// Takes the lowest bit of the battle's random source, or side 0 when there is none.
int32_t RandomSide() {
    Eva::EmRandom* random = GetBattleHost()->GetRandom();
    return random != nullptr ? static_cast<int32_t>(random->Next() & 1u) : 0;
}

// The side with more vitality; side 1 on a tie.
int32_t StrongerSide() {
    const IBattleHost* host = GetBattleHost();
    return host->GetVitalityRatio(0) > host->GetVitalityRatio(1) ? 0 : 1;
}

bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

// Lines that may start while either side is in its special state. The answers 26, 28 and 34 are
// not among them, so they are dropped if such a state is on when their turn comes.
bool AllowedInSpecialState(int32_t line) {
    return (line >= 9 && line <= 12) || line == 24 || line == 25 || line == 27 || line == 33;
}

bool In(int32_t scenario, std::initializer_list<int32_t> list) {
    for (int32_t s : list)
        if (s == scenario) return true;
    return false;
}

}  // namespace

// Fighter 2 has the pair 4 and 5, so flag 0 gives 4, flag 1 gives 5 and any other flag gives -1.
// Fighter 3 has 6 twice and gives 6 whatever the flag.
int32_t GetRivalScenario(int32_t fighter, int32_t rivalFlag) {
    if (fighter < 0 || fighter >= kRosterSize) return -1;
    const int32_t* pair = kScenarios[fighter];
    if (pair[0] == pair[1]) return pair[0];
    return rivalFlag == 0 || rivalFlag == 1 ? pair[rivalFlag] : -1;
}

RivalSoundHandler::RivalSoundHandler(INarrationPlayer* narration, int32_t fighter,
                                     int32_t rivalFlag)
    : narration_(narration) {
    // Lines from 20 up have no cue until the scenario gives them one.
    for (int32_t line = 0; line < kRivalLineCount; ++line)
        cueOffsets_[line] = line < 20 ? kBaseCueOffsets[line] : -1;
    // Without narration or a fighter no observer is created.
    if (narration_ == nullptr || fighter == -1) return;
    scenario_ = GetRivalScenario(fighter, rivalFlag);
    SetUpScenario();
}

RivalSoundHandler::~RivalSoundHandler() {
    for (INarTrgObserver*& observer : observers_) {
        if (observer != nullptr) observer->Release();
        observer = nullptr;
    }
}

template <typename Observer, typename... Args>
void RivalSoundHandler::Create(int32_t slot, Args... args) {
    // The observer owns the functor and deletes it with itself. The functor points back at this
    // handler, so the observers must not outlive it.
    auto* functor =
        new NarPlayInfoSendFunctor<RivalSoundHandler>(this, &RivalSoundHandler::Request);
    observers_[slot] = new Observer(functor, args...);
}

void RivalSoundHandler::SetUpScenario() {
    const int32_t s = scenario_;
    // Without a valid scenario there are no observers, but the first 20 lines keep their cues.
    if (s < 0 || s >= kRivalScenarioCount) return;
    const auto set = [this](std::initializer_list<int32_t> lines, int32_t offset) {
        for (int32_t line : lines) cueOffsets_[line] = offset;
    };
    if (In(s, {1, 3})) {
        Create<NarTrgObserverDodgeUcAndAttack>(kDodgeUcAndAttack);
        set({24}, 18);
        set({20, 21}, 19);
    } else if (In(s, {2, 19, 33, 35})) {
        Create<NarTrgObserverDodgeUc>(kDodgeUc);
        set({25, 26}, 18);
        set({27, 28}, 19);
    } else if (s == 5) {
        Create<NarTrgObserverTechniqueHitZorExt>(kTechniqueHitZorExt);
        set({20}, 18);
        set({22}, 19);
        set({29, 30}, 20);
        set({31, 32}, 21);
    } else if (s == 6 || s == 11) {
        Create<NarTrgObserverDeclineParam>(kDeclineParam, s == 6 ? 3 : 5);
        set({33, 34}, 18);
    } else if (In(s, {7, 18})) {
        Create<NarTrgObserverStepAway>(kStepAway);
        set({23}, 18);
    } else if (s == 8) {
        Create<NarTrgObserverInverseRecovery>(kInverseRecovery);
        Create<NarTrgObserverTechniqueHitPoq>(kTechniqueHitPoq);
        set({35}, 18);
        set({29, 30}, 19);
        set({31, 32}, 20);
    } else if (In(s, {9, 20})) {
        Create<NarTrgObserverWaiting>(kWaiting);
        set({36, 37}, 18);
    } else if (s == 21) {
        Create<NarTrgObserverDodgeUcAndAttack>(kDodgeUcAndAttack);
        set({24}, 18);
        set({39}, 19);
    } else if (In(s, {22, 27, 41})) {
        Create<NarTrgObserverDodgeUcAndAttack>(kDodgeUcAndAttack);
        set({24}, 18);
    } else if (s == 25) {
        set({22}, 18);
        set({20}, 19);
    } else if (s == 26) {
        Create<NarTrgObserverRandom>(kRandom);
        set({38}, 18);
    } else {
        // The step-away line is 19, which already has a base offset, so nothing is set here.
        Create<NarTrgObserverStepAway>(kStepAway);
    }
}

int32_t RivalSoundHandler::GetCueOffset(int32_t line) const {
    return line >= 0 && line < kRivalLineCount ? cueOffsets_[line] : -1;
}

int32_t RivalSoundHandler::GetLinePriority(int32_t line) const {
    return line >= 0 && line < kRivalLineCount ? kLinePriorities[line] : -1;
}

// A refused request leaves the current line and its follow-up as they were. An accepted one
// replaces both, so an answer to an interrupted line is never spoken.
void RivalSoundHandler::Request(const LineRequest* request, const LineRequest* followUp) {
    if (request == nullptr || request->line < 0 || request->line >= kRivalLineCount ||
        !IsSide(request->side))
        return;
    const int32_t line = request->line;
    const int32_t current = current_.IsSet() ? GetLinePriority(current_.line) : -1;
    if (GetLinePriority(line) <= current) return;
    const IBattleHost* host = GetBattleHost();
    const bool special = host->IsInSpecialState(0) || host->IsInSpecialState(1);
    if (special && !AllowedInSpecialState(line)) return;
    if (suspension_ == 1 && (line < 10 || line > 12)) return;
    if (current_.IsSet() && current_.line == 4 && request->side != current_.side) return;
    current_ = *request;
    pending_ = {};
    if (current_.wait == 0)
        PlayCurrent();
    else
        playState_ = 1;
    // Only stored here. The follow-up meets all the checks above later, when the first line has
    // ended.
    if (followUp != nullptr && followUp->line != -1 && followUp->side != -1) pending_ = *followUp;
}

// Passing addresses of the parameters works because Request copies both before it returns.
void RivalSoundHandler::Ask(LineRequest request, LineRequest followUp) {
    Request(&request, followUp.IsSet() ? &followUp : nullptr);
}

void RivalSoundHandler::PlayCurrent() {
    const int32_t side = current_.side;
    narration_->Request(GetCueOffset(current_.line) + current_.extra,
                        GetLinePriority(current_.line), side,
                        GetBattleHost()->GetPoint(side, kLinePoint));
    // State 2 waits for the voice to be heard. A cue may have a delay of its own, and without this
    // state its silence would look like the end of the line.
    playState_ = 2;
    if (INarTrgObserver* random = observers_[kRandom]) {
        Observation played;
        played.kind = Observation::kLinePlayed;
        played.side = side;
        played.value = current_.line;
        random->Observe(&played);
    }
}

// Clears the handler's line and the player's as well, since both compare priorities and either
// could refuse the next line.
void RivalSoundHandler::StopNarrationFirst() {
    current_ = {};
    pending_ = {};
    narration_->Stop(1);
}

void RivalSoundHandler::Update() {
    if (narration_ == nullptr || suspension_ != 0) return;
    // Observers go first, so a line they request can start within this same update.
    for (INarTrgObserver* observer : observers_)
        if (observer != nullptr) observer->Observe(nullptr);
    if (!current_.IsSet()) return;
    switch (playState_) {
        case 1:
            // The line holds its priority while it waits for its fighter to recover, and a higher
            // one can still replace it.
            if (!GetBattleHost()->IsReacting(current_.side)) PlayCurrent();
            return;
        case 2:
            if (narration_->IsPlaying()) playState_ = 3;
            return;
        case 3: {
            if (narration_->IsPlaying()) return;
            current_ = {};
            playState_ = 0;
            if (pending_.IsSet()) {
                // Copied out because Request takes a pointer and pending_ is cleared before the
                // call.
                const LineRequest next = pending_;
                pending_ = {};
                Request(&next, nullptr);
            }
            return;
        }
        default:
            return;
    }
}

// Drops the current line and its follow-up without stopping the narration, so a cue already
// sounding goes on.
void RivalSoundHandler::Reset() {
    current_ = {};
    pending_ = {};
    playState_ = 0;
    for (int32_t slot = 0; slot < kObserverSlots; ++slot) {
        if (observers_[slot] == nullptr) continue;
        // The thresholds already spoken survive a reset under suspension 0 or 1, so they are not
        // announced again. The callers set suspension_ before calling Reset, and this test depends
        // on that order.
        if (slot == kDeclineParam && (suspension_ == 0 || suspension_ == 1)) continue;
        observers_[slot]->Reset();
    }
}

void RivalSoundHandler::HandleMessage(const Message& message) {
    if (narration_ == nullptr) return;
    const int32_t p = GetRivalSide();
    // Flow messages come before the suspension check below, because state 1 is what lifts a
    // suspension.
    if (message.GetKind() == kMessageFlow) {
        switch (static_cast<const FlowMessage&>(message).GetState()) {
            case 1:
                suspension_ = 0;
                return;
            case 17:
                suspension_ = -1;
                Reset();
                return;
            case 3:
                suspension_ = 1;
                Reset();
                return;
            case 13:
                suspension_ = 2;
                Reset();
                return;
            case 2: {
                // The opening exchange belongs to round number 0 only.
                if (suspension_ != 0 || GetBattleHost()->GetRoundNumber() != 0) return;
                // In scenarios 42 to 45 the side opposite the rival side opens.
                const bool swapped = scenario_ >= 42 && scenario_ <= 45;
                const int32_t first = swapped ? 1 - p : p;
                Ask({1, 1, first, 0}, {2, 1, 1 - first, 0});
                return;
            }
            default:
                return;
        }
    }
    if (suspension_ != 0) return;
    if (message.GetKind() == kMessageChara) {
        const auto& chara = static_cast<const CharaMessage&>(message);
        const auto* attack = dynamic_cast<const Chara::AttackMessage*>(&chara);
        if (chara.GetType() != 6 || attack == nullptr) return;
        Observation seen;
        seen.kind = Observation::kAttack;
        seen.side = attack->GetAttacker();
        seen.value = attack->GetAttackId();
        seen.flags = attack->GetRecordFlags();
        // Attacks reach only these two observers; the others would ignore them.
        for (int32_t slot : {kTechniqueHitZorExt, kTechniqueHitPoq})
            if (observers_[slot] != nullptr) observers_[slot]->Observe(&seen);
        return;
    }
    if (message.GetKind() == kMessageSound) {
        const auto& sound = static_cast<const SoundMessage&>(message);
        HandleSound(sound.GetType(), sound.GetSide());
    }
}

void RivalSoundHandler::HandleSound(int32_t type, int32_t s) {
    const int32_t p = GetRivalSide();
    const int32_t sc = scenario_;
    // Types that speak about the message's side need a real side.
    const bool usesSide = (type >= 0 && type <= 10) || type == 13 || type == 16;
    // Stops an invalid side from silencing a line in types 0 and 1, or from producing a wrong
    // opposite through 1 - s.
    if (usesSide && !IsSide(s)) return;
    switch (type) {
        case 0:
            if ((current_.line == 1 || current_.line == 2) && current_.side != s)
                StopNarrationFirst();
            if (sc == 21 && s == GetPlayerSide())
                Ask({3, 0, s, 0}, {39, 1, 1 - s, 0});
            else
                Ask({3, 0, s, 0});
            return;
        case 1:
            if (s != current_.side) StopNarrationFirst();
            Ask({4, 0, s, 0});
            return;
        case 2:
            Ask({5, 0, s, 0});
            return;
        case 3:
            if (sc != 11) Ask({6, 0, s, 0});
            return;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            Ask({type + 3, 0, s, 0});
            return;
        case 10:
            // The answer comes from the opposite side and waits until that fighter is no longer
            // reacting.
            Ask({14, 0, s, 0}, {15, 1, 1 - s, 0});
            return;
        case 12:
            // Scenarios 1 and 3 speak in a fixed order with an answer; 5 gives the line to the
            // side ahead on vitality and 25 to a random side. Other scenarios stay silent.
            if (sc == 1 || sc == 3)
                Ask({20, 0, p, 0}, {21, 0, 1 - p, 0});
            else if (sc == 5)
                Ask({20, 0, StrongerSide(), 0});
            else if (sc == 25)
                Ask({20, 0, RandomSide(), 0});
            return;
        case 13:
            if (sc != 5) Ask({13, 0, s, 0});
            return;
        case 15:
            if (sc == 5)
                Ask({22, 0, StrongerSide(), 0});
            else if (sc == 25)
                Ask({22, 0, RandomSide(), 0});
            return;
        case 16:
            // These scenarios have no line for type 16. Scenario 18 speaks for the message's own
            // side, the remaining ones for the opposite side.
            if (In(sc, {1, 3, 5, 6, 11, 25, 26, 35})) return;
            if (sc == 18)
                Ask({23, 1, s, 0});
            else
                Ask({18, 0, 1 - s, 0});
            return;
        case 17:
            if (In(sc, {6, 8, 11})) return;
            // Scenarios 29 and 31 swap the speakers, so the side opposite the rival side goes
            // first.
            if (sc == 29 || sc == 31)
                Ask({16, 1, 1 - p, 0}, {17, 1, p, 0});
            else
                Ask({16, 1, p, 0}, {17, 1, 1 - p, 0});
            return;
        default:
            return;
    }
}

}  // namespace Prelk::Game::Battle::Sound
